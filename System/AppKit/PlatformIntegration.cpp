#include "System/AppKit/PlatformIntegration.h"

#include <cstdlib>
#include <mutex>

#include "System/AppKit/HeadlessIntegration.h"
#include "System/AppKit/HeadlessWindowing.h"
#include "System/AppKit/RecordingIntegration.h"

namespace sys {

namespace {

std::mutex& integrationMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PlatformIntegration>& installed() {
    static std::shared_ptr<PlatformIntegration> integration;
    return integration;
}

std::shared_ptr<PlatformIntegration> fromEnvironment() {
    const char* choice = std::getenv("CORVALE_PLATFORM");
    if (choice && std::string(choice) == "recording") {
        const char* log = std::getenv("CORVALE_WORKSPACE_LOG");
        return std::make_shared<RecordingIntegration>(log && *log ? std::optional<std::string>(log)
                                                                  : std::nullopt);
    }
    return std::make_shared<HeadlessIntegration>();
}

}  // namespace

std::shared_ptr<PlatformIntegration> PlatformIntegration::current() {
    std::lock_guard lock(integrationMutex());
    auto& integration = installed();
    if (!integration) integration = fromEnvironment();
    return integration;
}

std::shared_ptr<WindowingBackend> PlatformIntegration::windowing() {
    std::lock_guard lock(defaultsMutex_);
    if (!headlessWindowing_) headlessWindowing_ = std::make_shared<HeadlessWindowing>();
    return headlessWindowing_;
}

void PlatformIntegration::install(std::shared_ptr<PlatformIntegration> integration) {
    std::lock_guard lock(integrationMutex());
    installed() = std::move(integration);
}

}  // namespace sys
