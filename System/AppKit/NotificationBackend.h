#pragma once

#include <optional>
#include <string>

#include "System/Foundation/Error.h"

namespace sys {

// One notification as the desktop is handed it.
struct DesktopNotification {
    std::string applicationName;
    std::string title;
    std::string subtitle;  // shown above the body where the desktop has no subtitle line
    std::string body;
    // A local image shown with the notification (a private copy the desktop may read later).
    std::optional<std::string> imagePath;
    bool playsSound = false;
    // The application's desktop entry, which lets the desktop pick its name and icon.
    std::optional<std::string> desktopEntry;
};

// The seam between the user-notification centre and whatever shows notifications. Calls may
// wait on the desktop but never longer than a short time-out; they are made off the main
// thread.
class NotificationBackend {
public:
    virtual ~NotificationBackend() = default;

    struct Authorization {
        bool granted = false;
        ErrorPtr error;  // why it was refused, when there is a reason to tell
    };
    // Whether notifications can be shown at all.
    virtual Authorization requestAuthorization() = 0;
    // Shows one notification; false, with one line on standard error, when it could not.
    virtual bool post(const DesktopNotification& notification) = 0;
};

}  // namespace sys
