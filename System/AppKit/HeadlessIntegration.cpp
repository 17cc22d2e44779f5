/*
 * Supplies backends for running without windows. Pasteboards come from DesktopClipboardBackend for
 * the general one when a session is found, else from PasteboardStore; the workspace and responder
 * are made lazily under one mutex and then shared by every caller.
 */
#include "System/AppKit/HeadlessIntegration.h"

#include <cstdlib>

#include "System/AppKit/DesktopClipboardBackend.h"
#include "System/AppKit/NSPasteboard.h"

#include "System/AppKit/HeadlessResponder.h"
#include "System/AppKit/PasteboardStore.h"
#include "System/AppKit/XdgOpenWorkspace.h"

namespace sys {

std::shared_ptr<PasteboardBackend> HeadlessIntegration::createPasteboardBackend(const std::string& name) {
    // The general pasteboard is also the desktop's clipboard when a desktop session is there.
    if (name == NSPasteboard::generalName)
        if (auto desktop = DesktopClipboardBackend::forSession(name, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")))
            return desktop;
    return std::make_shared<PasteboardStore>(name);
}

std::shared_ptr<WorkspaceBackend> HeadlessIntegration::workspace() {
    // The lock makes concurrent first calls create a single instance.
    std::lock_guard lock(mutex_);
    if (!workspace_) workspace_ = std::make_shared<XdgOpenWorkspace>();
    return workspace_;
}

std::shared_ptr<Responder> HeadlessIntegration::responder() {
    std::lock_guard lock(mutex_);
    if (!responder_) responder_ = std::make_shared<HeadlessResponder>();
    return responder_;
}

}  // namespace sys
