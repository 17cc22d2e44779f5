/*
 * Presents an open panel set up from the picker's configuration and reports the chosen files to
 * the delegate as item providers. present keeps the picker alive by capturing its shared_ptr in
 * the panel's callback, which also holds the panel.
 */
#include "System/Services/PHPickerViewController.h"

#include "System/AppKit/NSOpenPanel.h"
#include "System/Base/Fatal.h"

namespace sys {

std::vector<PHPickerResult> PHPickerViewController::results(const std::vector<URL>& files, int selectionLimit) {
    std::vector<PHPickerResult> picked;
    // A limit of zero or below takes every file; a limit of 2 with five files keeps the first two.
    for (const auto& file : files) {
        // A picker never hands over more than it allowed.
        if (selectionLimit > 0 && static_cast<int>(picked.size()) >= selectionLimit) break;
        picked.push_back({NSItemProvider::contentsOf(file), std::nullopt});
    }
    return picked;
}

void PHPickerViewController::present() {
    auto self = weak_from_this().lock();
    // weak_from_this yields an owner only when the picker lives in a shared_ptr; otherwise the
    // process stops here.
    if (!self) fatal("PHPickerViewController: a picker must be held by a shared_ptr to be presented");
    auto panel = std::make_shared<NSOpenPanel>();
    panel->canChooseFiles = true;
    panel->canChooseDirectories = false;
    // Any limit other than 1, zero included, lets several files be chosen.
    panel->allowsMultipleSelection = configuration_.selectionLimit != 1;
    switch (configuration_.filter) {
    case PHPickerFilter::images: panel->allowedContentTypes = {UTType::image()}; break;
    case PHPickerFilter::videos: panel->allowedContentTypes = {UTType::movie()}; break;
    case PHPickerFilter::any: panel->allowedContentTypes = {UTType::image(), UTType::movie()}; break;
    }
    panel->begin([self, panel](long response) {
        // Only a response of 1 yields results; any other response reports an empty list to the
        // delegate.
        auto picked = response == 1 ? results(panel->urls(), self->configuration_.selectionLimit)
                                    : std::vector<PHPickerResult>{};
        if (auto delegate = self->delegate) delegate->picker(*self, picked);
    });
}

}  // namespace sys
