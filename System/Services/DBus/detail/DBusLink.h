#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <string>

namespace sys::detail {

// One connection to a session bus, shared by the desktop services. No call waits longer
// than its time-out; with no bus every call answers at once with an error.
class DBusLink {
public:
    // How long a call may take before its answer counts as missing.
    static constexpr int callTimeoutMs = 1500;

    // The session bus, or the bus at `address`.
    static std::shared_ptr<DBusLink> connect(const std::optional<std::string>& address);
    ~DBusLink();

    bool isConnected() const { return connection_.isConnected(); }
    QDBusConnection& connection() { return connection_; }
    // What went wrong with the connection, for messages.
    QString problem() const;

    // A method call; the reply, or an error message (also when there is no bus).
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QList<QVariant>& arguments) const;
    // Whether `service` runs now or the bus can start it.
    bool hasService(const QString& service) const;

    DBusLink(QDBusConnection connection, bool owned) : connection_(std::move(connection)), owned_(owned) {}

private:
    QDBusConnection connection_;
    bool owned_;
};

// The text of an error reply, for messages.
std::string describe(const QDBusMessage& reply);

}  // namespace sys::detail
