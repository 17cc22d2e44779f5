#pragma once

#include <memory>

#include "System/AppKit/HeadlessIntegration.h"

namespace sys {

// The desktop: real windows with menu bars, dialogs and file panels, screens, the cursor, on
// Qt 6 Widgets; Qt's event loop is the main run loop. The application installs it at
// start-up (PlatformIntegration::install) before it makes any window. Without a display
// (no DISPLAY nor WAYLAND_DISPLAY, and no platform chosen) Qt's offscreen platform serves,
// so the program still runs.
//
// Notifications, power assertions, the file manager and the light or dark choice come from
// the desktop's services on the session bus. Pasteboards and links are headless's (whose
// backends it inherits): the per-user store, the general pasteboard also on the X11 clipboard
// through corvale-clipboard (DesktopClipboardBackend), and xdg-open.
class DesktopIntegration : public HeadlessIntegration {
public:
    // Makes the Qt application when none exists; `argv` must outlive the integration.
    DesktopIntegration();
    DesktopIntegration(int& argc, char** argv);
    ~DesktopIntegration() override;

    std::string name() const override { return "desktop"; }
    std::shared_ptr<Responder> responder() override;
    // URLs open as headless; with CORVALE_PLATFORM=recording they (and settings addresses)
    // are recorded instead, while the windows stay real.
    std::shared_ptr<WorkspaceBackend> workspace() override;
    std::shared_ptr<WindowingBackend> windowing() override;
    std::shared_ptr<NotificationBackend> notifications() override;
    std::shared_ptr<PowerAssertionBackend> powerAssertions() override;
    std::shared_ptr<FileViewerBackend> fileViewer() override;
    std::shared_ptr<AppearanceSource> appearance() override;
    // The extension settings addresses open the quick-action page (QtQuickActionsPage); every
    // other settings address the desktop's own settings (DesktopSettingsPages).
    std::shared_ptr<SettingsPageHandler> settingsPages() override;
    // Deletes every top-level window of ours now: those who held one (window peers, the
    // quick-action page) hold it weakly and find it gone.
    void shutDown() override;

private:
    struct Qt;
    std::unique_ptr<Qt> qt_;
};

}  // namespace sys
