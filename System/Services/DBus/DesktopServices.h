#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "System/AppKit/AppearanceSource.h"
#include "System/AppKit/FileViewerBackend.h"
#include "System/AppKit/NotificationBackend.h"
#include "System/AppKit/PowerAssertionBackend.h"

namespace sys {

// The desktop's services over the session bus, for the desktop integration to hand out:
// notifications (org.freedesktop.Notifications), power assertions
// (org.freedesktop.ScreenSaver), the file manager (org.freedesktop.FileManager1) and the
// desktop's look (the desktop portal's settings). With no bus, or no service behind a name,
// every answer is the neutral one and comes at once; no call waits longer than a short
// time-out.
class DesktopServices {
public:
    // The session bus of the environment, or the bus at `address` (a D-Bus address text).
    static std::shared_ptr<DesktopServices> connect(const std::optional<std::string>& address = std::nullopt);
    ~DesktopServices();

    bool isConnected() const;

    std::shared_ptr<NotificationBackend> notifications() const;
    std::shared_ptr<PowerAssertionBackend> powerAssertions() const;
    std::shared_ptr<FileViewerBackend> fileViewer() const;
    std::shared_ptr<AppearanceSource> appearance() const;

    // Publishes the desktop's light or dark choice (SystemAppearance) now, and again
    // whenever the desktop changes it, each time then calling `published` with what the
    // readers now read (SystemAppearance::isDark()). Call it on the thread that runs Qt's
    // event loop, which `published` runs on.
    void publishAppearance(std::function<void(bool dark)> published = {});

    struct Parts;
    explicit DesktopServices(std::unique_ptr<Parts> parts);

private:
    std::unique_ptr<Parts> parts_;
};

}  // namespace sys
