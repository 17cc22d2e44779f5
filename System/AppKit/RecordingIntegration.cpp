/*
 * Makes the workspace recorder and scripted responder once, and gives each requested pasteboard a
 * new PasteboardStore of that name.
 */
#include "System/AppKit/RecordingIntegration.h"

#include "System/AppKit/PasteboardStore.h"

namespace sys {

RecordingIntegration::RecordingIntegration(std::optional<std::string> workspaceLog)
    : recorder_(std::make_shared<WorkspaceRecorder>(std::move(workspaceLog))),
      responder_(std::make_shared<ScriptedResponder>()) {}

std::shared_ptr<PasteboardBackend> RecordingIntegration::createPasteboardBackend(const std::string& name) {
    return std::make_shared<PasteboardStore>(name);
}

}  // namespace sys
