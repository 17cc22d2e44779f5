#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <functional>

namespace sys::detail {

// Receives the desktop portal's SettingChanged signal on the thread it was made on (which
// runs a Qt event loop) and passes namespace and key on.
class PortalSettingsWatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QString& group, const QString& key)>;
    explicit PortalSettingsWatcher(Handler handler) : handler_(std::move(handler)) {}

public Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    Handler handler_;
};

}  // namespace sys::detail
