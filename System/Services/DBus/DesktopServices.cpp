/*
 * Builds the desktop services over one shared DBusLink and hands them out as the abstract backend
 * interfaces. connect() opens the link first and then creates each service with it; Parts owns
 * them, and each accessor returns a shared pointer, so a backend handed out can outlive
 * DesktopServices. publishAppearance() pushes the portal's current preference into
 * SystemAppearance at once and registers an observer that repeats this on every change.
 */
#include "System/Services/DBus/DesktopServices.h"

#include "System/AppKit/SystemAppearance.h"
#include "System/Services/DBus/detail/DBusFileManager.h"
#include "System/Services/DBus/detail/DBusLink.h"
#include "System/Services/DBus/detail/DBusNotifications.h"
#include "System/Services/DBus/detail/DBusScreenSaver.h"
#include "System/Services/DBus/detail/PortalAppearance.h"

namespace sys {

struct DesktopServices::Parts {
    std::shared_ptr<detail::DBusLink> link;
    std::shared_ptr<detail::DBusNotifications> notifications;
    std::shared_ptr<detail::DBusScreenSaver> screenSaver;
    std::shared_ptr<detail::DBusFileManager> fileManager;
    std::shared_ptr<detail::PortalAppearance> appearance;
};

std::shared_ptr<DesktopServices> DesktopServices::connect(const std::optional<std::string>& address) {
    auto parts = std::make_unique<Parts>();
    parts->link = detail::DBusLink::connect(address);
    parts->notifications = std::make_shared<detail::DBusNotifications>(parts->link);
    parts->screenSaver = detail::DBusScreenSaver::make(parts->link);
    parts->fileManager = std::make_shared<detail::DBusFileManager>(parts->link);
    parts->appearance = std::make_shared<detail::PortalAppearance>(parts->link);
    return std::make_shared<DesktopServices>(std::move(parts));
}

DesktopServices::DesktopServices(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

DesktopServices::~DesktopServices() = default;

bool DesktopServices::isConnected() const { return parts_->link->isConnected(); }

std::shared_ptr<NotificationBackend> DesktopServices::notifications() const { return parts_->notifications; }
std::shared_ptr<PowerAssertionBackend> DesktopServices::powerAssertions() const { return parts_->screenSaver; }
std::shared_ptr<FileViewerBackend> DesktopServices::fileViewer() const { return parts_->fileManager; }
std::shared_ptr<AppearanceSource> DesktopServices::appearance() const { return parts_->appearance; }

void DesktopServices::publishAppearance(std::function<void(bool dark)> published) {
    // The observer captures only a weak pointer, so it holds no reference to the source it is
    // registered on; a change arriving after the source is gone does nothing.
    std::weak_ptr<detail::PortalAppearance> weak = parts_->appearance;
    auto publish = [published = std::move(published)](detail::PortalAppearance& source) {
        SystemAppearance::publish(source.prefersDarkAppearance());
        // What every reader now reads: a choice the application stored itself still wins.
        if (published) published(SystemAppearance::isDark());
    };
    // Publishing before observing sets an initial value even if the desktop never reports a
    // change.
    publish(*parts_->appearance);
    parts_->appearance->observeChanges([weak, publish] {
        if (auto source = weak.lock()) publish(*source);
    });
}

}  // namespace sys
