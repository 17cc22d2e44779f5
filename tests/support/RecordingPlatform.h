#pragma once

#include <memory>

#include "System/AppKit/PlatformIntegration.h"
#include "System/AppKit/RecordingIntegration.h"

namespace corvale::test {

// Installs a fresh recording integration for the life of the object and puts the previous
// one back after: URLs are recorded, alerts and panels answered from a script, the desktop
// services recorded.
class RecordingPlatform {
public:
    RecordingPlatform()
        : previous_(sys::PlatformIntegration::current()),
          integration_(std::make_shared<sys::RecordingIntegration>()) {
        sys::PlatformIntegration::install(integration_);
    }
    ~RecordingPlatform() { sys::PlatformIntegration::install(previous_); }
    RecordingPlatform(const RecordingPlatform&) = delete;
    RecordingPlatform& operator=(const RecordingPlatform&) = delete;

    const std::shared_ptr<sys::WorkspaceRecorder>& recorder() const { return integration_->recorder(); }
    const std::shared_ptr<sys::ScriptedResponder>& responder() const {
        return integration_->scriptedResponder();
    }
    // Notifications, power assertions, the file manager, the desktop's look, settings pages.
    const std::shared_ptr<sys::ServicesRecorder>& services() const { return integration_->services(); }

private:
    std::shared_ptr<sys::PlatformIntegration> previous_;
    std::shared_ptr<sys::RecordingIntegration> integration_;
};

}  // namespace corvale::test
