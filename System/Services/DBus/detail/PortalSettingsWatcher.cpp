/*
 * Forwards each SettingChanged signal's group and key to the handler and drops the value.
 */
#include "System/Services/DBus/detail/PortalSettingsWatcher.h"

namespace sys::detail {

void PortalSettingsWatcher::settingChanged(const QString& group, const QString& key, const QDBusVariant&) {
    if (handler_) handler_(group, key);
}

}  // namespace sys::detail
