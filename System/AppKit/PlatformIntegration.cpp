/*
 * Keeps the process's one integration behind a mutex. It is made at the first current() from
 * CORVALE_PLATFORM, unless install() put one there first. Both calls first wire process
 * activities, once, to the power assertions of whichever integration is current when an activity
 * begins.
 */
#include "System/AppKit/PlatformIntegration.h"

#include <cstdlib>
#include <mutex>

#include "System/AppKit/ApplicationName.h"
#include "System/AppKit/HeadlessIntegration.h"
#include "System/AppKit/HeadlessWindowing.h"
#include "System/AppKit/HeadlessServices.h"
#include "System/AppKit/RecordingIntegration.h"
#include "System/Foundation/ProcessActivity.h"

namespace sys {

namespace {

// Function-local statics, so the mutex and the slot exist on first use whatever the order of
// static initialisation.
std::mutex& integrationMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PlatformIntegration>& installed() {
    static std::shared_ptr<PlatformIntegration> integration;
    return integration;
}

std::shared_ptr<PlatformIntegration> fromEnvironment() {
    if (auto recording = PlatformIntegration::recordingRequested())
        return std::make_shared<RecordingIntegration>(recording->workspaceLog);
    return std::make_shared<HeadlessIntegration>();
}

// One object serves all five default service getters below, so every integration that does not
// override them shares it.
const std::shared_ptr<HeadlessServices>& headlessServices() {
    static const auto services = std::make_shared<HeadlessServices>();
    return services;
}

// Activities that keep the machine awake hold an assertion of the integration current when
// they begin, and give it back to that same backend.
void connectProcessActivities() {
    static std::once_flag once;
    std::call_once(once, [] {
        ProcessActivity::setAssertionHandler([](std::uint64_t options, const std::string& reason) {
            auto backend = PlatformIntegration::current()->powerAssertions();
            // Options with idleDisplaySleepDisabled set map to preventDisplaySleep; any other
            // options map to preventIdleSystemSleep.
            const auto kind = (options & ActivityOptions::idleDisplaySleepDisabled)
                                  ? PowerAssertionKind::preventDisplaySleep
                                  : PowerAssertionKind::preventIdleSystemSleep;
            auto cookie = backend->inhibit(applicationName(), reason, kind);
            // An empty function means no assertion is held, so nothing is handed back when the
            // activity ends.
            if (!cookie) return std::function<void()>();
            // The backend is captured, so the release goes to the one that granted the cookie even
            // after install() swaps the integration.
            return std::function<void()>([backend, cookie = *cookie] { backend->uninhibit(cookie); });
        });
    });
}

}  // namespace

std::shared_ptr<NotificationBackend> PlatformIntegration::notifications() { return headlessServices(); }
std::shared_ptr<PowerAssertionBackend> PlatformIntegration::powerAssertions() { return headlessServices(); }
std::shared_ptr<FileViewerBackend> PlatformIntegration::fileViewer() { return headlessServices(); }
std::shared_ptr<AppearanceSource> PlatformIntegration::appearance() { return headlessServices(); }
std::shared_ptr<SettingsPageHandler> PlatformIntegration::settingsPages() { return headlessServices(); }

std::optional<PlatformIntegration::RecordingRequest> PlatformIntegration::recordingRequested() {
    const char* choice = std::getenv("CORVALE_PLATFORM");
    if (!choice || std::string(choice) != "recording") return std::nullopt;
    const char* log = std::getenv("CORVALE_WORKSPACE_LOG");
    // An empty CORVALE_WORKSPACE_LOG counts as unset.
    return RecordingRequest{log && *log ? std::optional<std::string>(log) : std::nullopt};
}

std::shared_ptr<PlatformIntegration> PlatformIntegration::current() {
    connectProcessActivities();
    std::lock_guard lock(integrationMutex());
    auto& integration = installed();
    // Made under the lock, so concurrent first callers all get the same integration.
    if (!integration) integration = fromEnvironment();
    return integration;
}

std::shared_ptr<WindowingBackend> PlatformIntegration::windowing() {
    std::lock_guard lock(defaultsMutex_);
    // Each integration makes its own HeadlessWindowing at the first call and returns that one
    // afterwards.
    if (!headlessWindowing_) headlessWindowing_ = std::make_shared<HeadlessWindowing>();
    return headlessWindowing_;
}

void PlatformIntegration::install(std::shared_ptr<PlatformIntegration> integration) {
    connectProcessActivities();
    std::lock_guard lock(integrationMutex());
    // Installing null empties the slot, so the next current() builds an integration from the
    // environment again.
    installed() = std::move(integration);
}

}  // namespace sys
