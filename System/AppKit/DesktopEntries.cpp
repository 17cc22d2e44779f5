/*
 * Finds desktop entry files under the "applications" folder of each XDG data folder and looks
 * entries up by identifier, displayed name or installed path. entryFiles maps each file ID to the
 * first file found for it, hidden ones included. Every lookup builds on that map, reads entries
 * through DesktopEntry::read and turns hidden entries away. Searches end at the first match in the
 * map's sorted order.
 */
#include "System/AppKit/DesktopEntries.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

namespace fs = std::filesystem;

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char keeps tolower defined for bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// File ID -> path of the file that counts (hidden ones included, so they hide the rest).
std::map<std::string, std::string> entryFiles() {
    std::map<std::string, std::string> files;
    for (const auto& folder : xdgDataSearchPath()) {
        const fs::path root = fs::path(folder) / "applications";
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->path().extension() != ".desktop") continue;
            std::error_code fileError;
            if (!it->is_regular_file(fileError)) continue;
            // Sub-folders join the ID with "-": applications/kde/app.desktop is kde-app.desktop.
            std::string id = it->path().lexically_relative(root).generic_string();
            std::replace(id.begin(), id.end(), '/', '-');
            // try_emplace keeps the first path for an ID, so earlier search-path folders override
            // later ones.
            files.try_emplace(std::move(id), it->path().string());
        }
    }
    return files;
}

std::string programName(const DesktopEntry& entry) {
    // No arguments are substituted; an entry with no command line yields an empty name.
    auto line = entry.commandLine({});
    if (!line) return {};
    return fs::path(line->front()).filename().string();
}

}  // namespace

std::vector<DesktopEntry> DesktopEntries::all() {
    std::vector<DesktopEntry> entries;
    for (const auto& [id, path] : entryFiles())
        if (auto entry = DesktopEntry::read(path, id); entry && !entry->isHidden()) entries.push_back(std::move(*entry));
    return entries;
}

std::optional<DesktopEntry> DesktopEntries::withIdentifier(std::string_view identifier) {
    if (identifier.empty()) return std::nullopt;
    const auto files = entryFiles();
    const std::string wanted = std::string(identifier) + ".desktop";
    auto it = files.find(wanted);
    if (it == files.end())
        it = std::find_if(files.begin(), files.end(), [&](const auto& file) { return equalIgnoringCase(file.first, wanted); });
    if (it == files.end()) return std::nullopt;
    auto entry = DesktopEntry::read(it->second, it->first);
    // A hidden file found for the ID gives nullopt, since it hides every other file with that ID.
    if (!entry || entry->isHidden()) return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntries::withName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const auto entries = all();
    using Test = bool (*)(const DesktopEntry&, std::string_view);
    const Test tests[] = {
        [](const DesktopEntry& e, std::string_view n) {
            const auto names = e.names();
            return std::any_of(names.begin(), names.end(), [&](const std::string& x) { return equalIgnoringCase(x, n); });
        },
        [](const DesktopEntry& e, std::string_view n) {
            const auto id = e.identifier();
            // For example, "org.example.Editor" is compared as "Editor"; an ID without a dot is
            // compared whole.
            return equalIgnoringCase(id.substr(id.rfind('.') == std::string::npos ? 0 : id.rfind('.') + 1), n);
        },
        [](const DesktopEntry& e, std::string_view n) { return equalIgnoringCase(programName(e), n); },
    };
    // Tests form the outer loop, so a displayed-name match on any entry beats an ID match on an
    // earlier one.
    for (const auto test : tests)
        for (const auto& entry : entries)
            if (test(entry, name)) return entry;
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::installedAt(const std::string& path) {
    std::error_code ec;
    const auto wanted = fs::weakly_canonical(path, ec);
    if (ec) return std::nullopt;
    for (const auto& [id, file] : entryFiles()) {
        std::error_code fileError;
        // Canonical forms let links and ".." components in either path reach the same file.
        if (fs::weakly_canonical(file, fileError) != wanted) continue;
        auto entry = DesktopEntry::read(file, id);
        if (!entry || entry->isHidden()) return std::nullopt;
        return entry;
    }
    return std::nullopt;
}

}  // namespace sys
