#include "System/AppKit/HeadlessIntegration.h"

#include "System/AppKit/HeadlessResponder.h"
#include "System/AppKit/PasteboardStore.h"
#include "System/AppKit/XdgOpenWorkspace.h"

namespace sys {

std::shared_ptr<PasteboardBackend> HeadlessIntegration::createPasteboardBackend(const std::string& name) {
    return std::make_shared<PasteboardStore>(name);
}

std::shared_ptr<WorkspaceBackend> HeadlessIntegration::workspace() {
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
