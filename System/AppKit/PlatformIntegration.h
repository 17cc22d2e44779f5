#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "System/AppKit/AppearanceSource.h"
#include "System/AppKit/FileViewerBackend.h"
#include "System/AppKit/NotificationBackend.h"
#include "System/AppKit/PasteboardBackend.h"
#include "System/AppKit/PowerAssertionBackend.h"
#include "System/AppKit/Responder.h"
#include "System/AppKit/WindowingBackend.h"
#include "System/AppKit/SettingsPageHandler.h"
#include "System/AppKit/WorkspaceBackend.h"

namespace sys {

// The one object that hands out every backend of the platform: where pasteboards keep their
// contents, what opens URLs, who answers alerts and panels. A process has one, chosen at
// start-up; callers ask it and never choose a backend themselves.
//
// Headless is the default (no display needed: the quick action, the tools, CI). The desktop
// integration is installed by the application at start-up. CORVALE_PLATFORM=recording picks
// the recording integration for a whole process tree, the way a test harness runs its
// children; it is read once, here and nowhere else.
class PlatformIntegration {
public:
    virtual ~PlatformIntegration() = default;

    // "headless", "recording", "desktop", ...
    virtual std::string name() const = 0;

    // A new backend for the pasteboard with this name; asked once per name and process.
    virtual std::shared_ptr<PasteboardBackend> createPasteboardBackend(const std::string& name) = 0;
    virtual std::shared_ptr<WorkspaceBackend> workspace() = 0;
    virtual std::shared_ptr<Responder> responder() = 0;
    // Windows, screens and the main loop; by default windows without a display (one
    // backend per integration, made at the first call).
    virtual std::shared_ptr<WindowingBackend> windowing();

    // The desktop's services. By default each answers as a process without a desktop does
    // (HeadlessServices): an integration overrides what its desktop offers.
    virtual std::shared_ptr<NotificationBackend> notifications();
    virtual std::shared_ptr<PowerAssertionBackend> powerAssertions();
    virtual std::shared_ptr<FileViewerBackend> fileViewer();
    virtual std::shared_ptr<AppearanceSource> appearance();
    // Where the platform's settings addresses go.
    virtual std::shared_ptr<SettingsPageHandler> settingsPages();

    // The application's run loop has ended and the process is about to exit: ends what the
    // integration shows (its windows) while the toolkit beneath is whole, not among the exit
    // handlers. Nothing to end by default.
    virtual void shutDown() {}

    // The integration of this process: the installed one, else the one CORVALE_PLATFORM names
    // ("recording"; unset or anything else is headless), made at the first call.
    static std::shared_ptr<PlatformIntegration> current();
    // Makes `integration` the process's own from now on. Backends already handed out stay
    // with their owners (a pasteboard keeps its store).
    static void install(std::shared_ptr<PlatformIntegration> integration);

    // What CORVALE_PLATFORM=recording asks of a process: addresses recorded, not opened, and
    // appended to CORVALE_WORKSPACE_LOG when it is set. nullopt when recording is not asked
    // for. An installed desktop integration keeps its windows and records all the same.
    struct RecordingRequest {
        std::optional<std::string> workspaceLog;
    };
    static std::optional<RecordingRequest> recordingRequested();

private:
    std::mutex defaultsMutex_;
    std::shared_ptr<WindowingBackend> headlessWindowing_;
};

}  // namespace sys
