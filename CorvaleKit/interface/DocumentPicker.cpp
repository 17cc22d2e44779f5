#include "CorvaleKit/interface/DocumentPicker.h"

#include "System/AppKit/NSOpenPanel.h"
#include "System/UI/Color.h"
#include "System/UI/Stacks.h"

namespace corvale {

namespace {

constexpr long okResponse = 1;

}  // namespace

sys::View DocumentPicker::body() const {
    auto presented = isPresented;
    auto types = documentTypes;
    auto cancel = onCancel;
    auto picked = onDocumentsPicked;
    // The placeholder is rebuilt when the flag changes; the stack keeps that identity inside,
    // so the action outside it lives on and sees the change.
    return sys::ZStack({sys::Color::green().frame(0, 0).id(sys::ViewID(presented.get() ? 1 : 0))})
        .onChange(presented.get(), [presented, types, cancel, picked](const bool&) {
            if (!presented.get()) return;
            auto panel = std::make_shared<sys::NSOpenPanel>();
            panel->canChooseFiles = true;
            panel->canChooseDirectories = true;
            panel->allowedContentTypes = types;
            panel->resolvesAliases = true;
            panel->isAccessoryViewDisclosed = false;
            const long response = panel->runModal();
            // Setting the flag back runs this action once more, which stops at the test above.
            presented.set(!presented.get());
            if (response != okResponse) {
                if (cancel) cancel();
            } else if (picked) {
                picked(panel->urls());
            }
        });
}

}  // namespace corvale
