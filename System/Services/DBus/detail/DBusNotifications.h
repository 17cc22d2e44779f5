#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "System/AppKit/NotificationBackend.h"

namespace sys::detail {

class DBusLink;

// Notifications through the desktop's notification server (org.freedesktop.Notifications):
// a subtitle goes on the body's first line, an image as the "image-path" hint (a file URI),
// the sound as "sound-name" (else "suppress-sound"). Text is escaped where the server reads
// markup, so it is always shown as written.
class DBusNotifications : public NotificationBackend {
public:
    explicit DBusNotifications(std::shared_ptr<DBusLink> link) : link_(std::move(link)) {}

    Authorization requestAuthorization() override;
    bool post(const DesktopNotification& notification) override;

private:
    // Whether the server reads markup in bodies; asked once.
    bool readsMarkup();

    std::shared_ptr<DBusLink> link_;
    std::mutex mutex_;
    std::optional<bool> markup_;
};

}  // namespace sys::detail
