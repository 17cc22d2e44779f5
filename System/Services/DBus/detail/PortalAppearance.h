#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "System/AppKit/AppearanceSource.h"

namespace sys::detail {

class DBusLink;
class PortalSettingsWatcher;

// The desktop's look from the desktop portal's settings (org.freedesktop.portal.Settings):
// "color-scheme" of "org.freedesktop.appearance" (1 dark, 2 light); with no preference or no
// portal, the theme's name decides (the portal's GTK theme, else DesktopTheme). Changes are
// watched through the portal's SettingChanged signal.
class PortalAppearance : public AppearanceSource {
public:
    explicit PortalAppearance(std::shared_ptr<DBusLink> link);
    ~PortalAppearance() override;

    std::optional<bool> prefersDarkAppearance() override;
    std::optional<std::string> iconThemeName() override;
    // Needs a Qt event loop on the calling thread, which the handler is called on.
    void observeChanges(std::function<void()> onChange) override;

private:
    // A portal setting, unwrapped; nullopt when the portal does not answer.
    std::optional<QVariant> read(const QString& group, const QString& key) const;
    void stopWatching();

    // Shared with the watcher, whose queued signals may still arrive after we are gone.
    struct Cache {
        std::mutex mutex;
        std::optional<std::optional<std::string>> iconTheme;  // asked once, until it changes
    };

    std::shared_ptr<DBusLink> link_;
    std::shared_ptr<Cache> cache_ = std::make_shared<Cache>();
    PortalSettingsWatcher* watcher_ = nullptr;
};

}  // namespace sys::detail
