#pragma once

#include <mutex>

#include "System/AppKit/PlatformIntegration.h"

namespace sys {

// No windows: pasteboards live in the per-user store (the general one also on the desktop
// clipboard when a desktop session is there: DesktopClipboardBackend), URLs go to xdg-open,
// alerts answer their default button.
class HeadlessIntegration : public PlatformIntegration {
public:
    std::string name() const override { return "headless"; }
    std::shared_ptr<PasteboardBackend> createPasteboardBackend(const std::string& name) override;
    std::shared_ptr<WorkspaceBackend> workspace() override;
    std::shared_ptr<Responder> responder() override;

private:
    std::mutex mutex_;
    std::shared_ptr<WorkspaceBackend> workspace_;
    std::shared_ptr<Responder> responder_;
};

}  // namespace sys
