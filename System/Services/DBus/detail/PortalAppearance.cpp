/*
 * Reads the desktop's dark preference and icon theme through the portal's Settings Read call on
 * the shared DBusLink, with DesktopTheme as the fallback. The icon-theme name lives in a Cache
 * shared with the watcher's handler. The handler clears it when the portal reports an icon-theme
 * change, so the next iconThemeName asks again. observeChanges replaces any earlier watcher and
 * subscribes a new PortalSettingsWatcher to SettingChanged. stopWatching, also run by the
 * destructor, disconnects that watcher and has the event loop delete it.
 */
#include "System/Services/DBus/detail/PortalAppearance.h"

#include <QDBusVariant>

#include "System/AppKit/DesktopTheme.h"
#include "System/Services/DBus/detail/DBusLink.h"
#include "System/Services/DBus/detail/PortalSettingsWatcher.h"

namespace sys::detail {

namespace {

constexpr QLatin1String service("org.freedesktop.portal.Desktop");
constexpr QLatin1String path("/org/freedesktop/portal/desktop");
constexpr QLatin1String interface("org.freedesktop.portal.Settings");
constexpr QLatin1String appearance("org.freedesktop.appearance");
constexpr QLatin1String gnome("org.gnome.desktop.interface");

}  // namespace

PortalAppearance::PortalAppearance(std::shared_ptr<DBusLink> link) : link_(std::move(link)) {}

PortalAppearance::~PortalAppearance() { stopWatching(); }

std::optional<QVariant> PortalAppearance::read(const QString& group, const QString& key) const {
    const auto reply = link_->call(service, path, interface, QStringLiteral("Read"), {group, key});
    // An error reply, or a reply with no arguments, reads as no answer and the callers fall back.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    // The loop below unwraps at most two QDBusVariant layers, so a value boxed twice comes out
    // plain.
    QVariant value = reply.arguments().value(0);
    // Older portals wrap the value in one more variant.
    for (int depth = 0; depth < 2 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<bool> PortalAppearance::prefersDarkAppearance() {
    if (auto scheme = read(appearance, QStringLiteral("color-scheme"))) {
        bool ok = false;
        const auto value = scheme->toUInt(&ok);
        // Only 1 and 2 decide. Any other number, or a value that is not a number, falls through to
        // the theme name.
        if (ok && value == 1) return true;
        if (ok && value == 2) return false;
    }
    // A name such as "Adwaita-Dark" counts as dark in any case. Any non-empty name decides, so
    // DesktopTheme is asked only when the portal gives no name.
    if (auto theme = read(gnome, QStringLiteral("gtk-theme")); theme && !theme->toString().isEmpty())
        return theme->toString().contains(QStringLiteral("dark"), Qt::CaseInsensitive);
    return DesktopTheme::prefersDark();
}

std::optional<std::string> PortalAppearance::iconThemeName() {
    // The lock is held through the bus call, so concurrent callers and the watcher's reset wait
    // for it.
    std::lock_guard lock(cache_->mutex);
    if (!cache_->iconTheme) {
        auto name = read(gnome, QStringLiteral("icon-theme"));
        // A missing or empty portal answer falls back to DesktopTheme, and whatever that returns
        // is cached as well.
        if (name && !name->toString().isEmpty()) cache_->iconTheme = name->toString().toStdString();
        else cache_->iconTheme = DesktopTheme::iconThemeName();
    }
    return *cache_->iconTheme;
}

void PortalAppearance::observeChanges(std::function<void()> onChange) {
    stopWatching();
    // Watching stops first, so an empty handler or a missing bus simply ends watching.
    if (!onChange || !link_->isConnected()) return;
    // The handler captures the shared Cache, not this, so a signal delivered after destruction
    // touches nothing freed.
    watcher_ = new PortalSettingsWatcher([cache = cache_, onChange = std::move(onChange)](const QString& group,
                                                                                          const QString& key) {
        if (group == gnome && key == QStringLiteral("icon-theme")) {
            std::lock_guard lock(cache->mutex);
            cache->iconTheme.reset();
        }
        // Only colour-scheme and GTK-theme changes call onChange; an icon-theme change only clears
        // the cache.
        if ((group == appearance && key == QStringLiteral("color-scheme")) ||
            (group == gnome && key == QStringLiteral("gtk-theme")))
            onChange();
    });
    link_->connection().connect(service, path, interface, QStringLiteral("SettingChanged"), watcher_,
                                SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void PortalAppearance::stopWatching() {
    if (!watcher_) return;
    link_->connection().disconnect(service, path, interface, QStringLiteral("SettingChanged"), watcher_,
                                   SLOT(settingChanged(QString, QString, QDBusVariant)));
    // deleteLater defers the deletion to the watcher's event loop instead of deleting it here.
    watcher_->deleteLater();
    watcher_ = nullptr;
}

}  // namespace sys::detail
