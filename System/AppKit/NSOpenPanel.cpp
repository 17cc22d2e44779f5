/*
 * Turns the save panel into one for picking existing items. It builds the request from the base
 * one, with the open-specific fields set, and filters the returned paths into urls_ by what the
 * panel allows.
 */
#include "System/AppKit/NSOpenPanel.h"

#include <filesystem>

namespace sys {

// Choosing existing items offers no new-folder button by default.
NSOpenPanel::NSOpenPanel() { canCreateDirectories = false; }

PanelRequest NSOpenPanel::request() const {
    PanelRequest request = NSSavePanel::request();
    request.kind = PanelRequest::Kind::open;
    request.canChooseFiles = canChooseFiles;
    request.canChooseDirectories = canChooseDirectories;
    request.allowsMultipleSelection = allowsMultipleSelection;
    request.resolvesAliases = resolvesAliases;
    // Opening names no new file, so no name is proposed and no tag field is shown.
    request.nameFieldValue.clear();
    request.showsTagField = false;
    return request;
}

void NSOpenPanel::accept(const PanelAnswer& answer) {
    // Cleared first, so items from an earlier answer never remain.
    urls_.clear();
    for (const auto& path : answer.paths) {
        // Only absolute paths are taken; empty or relative ones are skipped.
        if (path.empty() || path.front() != '/') continue;
        std::error_code ec;
        std::string chosen = path;
        if (resolvesAliases) {
            // When resolution fails, for example on a missing path, the path is kept as given and
            // the status check below decides.
            auto resolved = std::filesystem::canonical(path, ec);
            if (!ec) chosen = resolved.string();
        }
        auto status = std::filesystem::status(chosen, ec);
        bool isDirectory = !ec && std::filesystem::is_directory(status);
        // What the panel was not allowed to offer is not handed on.
        if (ec || (isDirectory && !canChooseDirectories) || (!isDirectory && !canChooseFiles)) continue;
        urls_.push_back(URL::fileURLWithPath(chosen, isDirectory));
        // With single selection, the first accepted path wins; rejected paths before it do not use
        // up the slot.
        if (!allowsMultipleSelection) break;
    }
}

}  // namespace sys
