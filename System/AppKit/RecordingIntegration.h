#pragma once

#include <optional>
#include <string>

#include "System/AppKit/PlatformIntegration.h"
#include "System/AppKit/ScriptedResponder.h"
#include "System/AppKit/WorkspaceRecorder.h"

namespace sys {

// For tests and scripted runs: pasteboards live in the per-user store as usual, URLs are
// recorded instead of opened (and appended to `workspaceLog` when given), alerts and panels
// are answered from a script.
class RecordingIntegration : public PlatformIntegration {
public:
    explicit RecordingIntegration(std::optional<std::string> workspaceLog = std::nullopt);

    std::string name() const override { return "recording"; }
    std::shared_ptr<PasteboardBackend> createPasteboardBackend(const std::string& name) override;
    std::shared_ptr<WorkspaceBackend> workspace() override { return recorder_; }
    std::shared_ptr<Responder> responder() override { return responder_; }

    const std::shared_ptr<WorkspaceRecorder>& recorder() const { return recorder_; }
    const std::shared_ptr<ScriptedResponder>& scriptedResponder() const { return responder_; }

private:
    std::shared_ptr<WorkspaceRecorder> recorder_;
    std::shared_ptr<ScriptedResponder> responder_;
};

}  // namespace sys
