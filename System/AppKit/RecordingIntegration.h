#pragma once

#include <optional>
#include <string>

#include "System/AppKit/PlatformIntegration.h"
#include "System/AppKit/ScriptedResponder.h"
#include "System/AppKit/ServicesRecorder.h"
#include "System/AppKit/WorkspaceRecorder.h"

namespace sys {

// For tests and scripted runs: pasteboards live in the per-user store as usual, URLs are
// recorded instead of opened (and appended to `workspaceLog` when given), alerts and panels
// are answered from a script, and the desktop services record what they are asked.
class RecordingIntegration : public PlatformIntegration {
public:
    explicit RecordingIntegration(std::optional<std::string> workspaceLog = std::nullopt);

    std::string name() const override { return "recording"; }
    std::shared_ptr<PasteboardBackend> createPasteboardBackend(const std::string& name) override;
    std::shared_ptr<WorkspaceBackend> workspace() override { return recorder_; }
    std::shared_ptr<Responder> responder() override { return responder_; }
    std::shared_ptr<NotificationBackend> notifications() override { return services_; }
    std::shared_ptr<PowerAssertionBackend> powerAssertions() override { return services_; }
    std::shared_ptr<FileViewerBackend> fileViewer() override { return services_; }
    std::shared_ptr<AppearanceSource> appearance() override { return services_; }
    std::shared_ptr<SettingsPageHandler> settingsPages() override { return services_; }

    const std::shared_ptr<WorkspaceRecorder>& recorder() const { return recorder_; }
    const std::shared_ptr<ScriptedResponder>& scriptedResponder() const { return responder_; }
    const std::shared_ptr<ServicesRecorder>& services() const { return services_; }

private:
    std::shared_ptr<WorkspaceRecorder> recorder_;
    std::shared_ptr<ScriptedResponder> responder_;
    std::shared_ptr<ServicesRecorder> services_ = std::make_shared<ServicesRecorder>();
};

}  // namespace sys
