/*
 * Wraps one QDBusConnection: the shared session bus, or a private connection to a given address
 * that this link owns and disconnects when destroyed. call() blocks for at most callTimeoutMs and,
 * when not connected, builds an error reply locally, so callers always inspect a QDBusMessage.
 * hasService() asks the bus whether the name has an owner, then whether it is activatable.
 */
#include "System/Services/DBus/detail/DBusLink.h"

#include <QDBusError>
#include <QStringList>

#include <atomic>

namespace sys::detail {

std::shared_ptr<DBusLink> DBusLink::connect(const std::optional<std::string>& address) {
    // The session bus is not owned, so the destructor leaves it connected.
    if (!address) return std::make_shared<DBusLink>(QDBusConnection::sessionBus(), false);
    // A connection of our own, named once per link, so links to different buses never mix.
    static std::atomic<int> next{0};
    // The atomic counter gives concurrent connects distinct names: the first link gets suffix 0,
    // the next 1.
    const QString name = QStringLiteral("corvale-desktop-services-%1").arg(next++);
    return std::make_shared<DBusLink>(QDBusConnection::connectToBus(QString::fromStdString(*address), name), true);
}

DBusLink::~DBusLink() {
    if (owned_) QDBusConnection::disconnectFromBus(connection_.name());
}

QString DBusLink::problem() const {
    const auto error = connection_.lastError();
    // With no error recorded, the text falls back to "no session bus".
    return error.isValid() ? error.message() : QStringLiteral("no session bus");
}

QDBusMessage DBusLink::call(const QString& service, const QString& path, const QString& interface,
                            const QString& method, const QList<QVariant>& arguments) const {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    // A link that is not connected answers at once with a Disconnected error instead of blocking.
    if (!connection_.isConnected())
        return message.createErrorReply(QDBusError::Disconnected, problem());
    message.setArguments(arguments);
    return connection_.call(message, QDBus::Block, callTimeoutMs);
}

bool DBusLink::hasService(const QString& service) const {
    const QString bus = QStringLiteral("org.freedesktop.DBus");
    const auto owned = call(bus, QStringLiteral("/org/freedesktop/DBus"), bus, QStringLiteral("NameHasOwner"), {service});
    // A name with an owner answers true with one call; a failed first call falls through to the
    // activatable list.
    if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool()) return true;
    const auto activatable =
        call(bus, QStringLiteral("/org/freedesktop/DBus"), bus, QStringLiteral("ListActivatableNames"), {});
    return activatable.type() == QDBusMessage::ReplyMessage &&
           activatable.arguments().value(0).toStringList().contains(service);
}

std::string describe(const QDBusMessage& reply) {
    // Anything but an error reply, an ordinary reply included, is described as "no answer"; the
    // error's message is preferred, and its name is used when the message is empty.
    if (reply.type() != QDBusMessage::ErrorMessage) return "no answer";
    const auto text = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return text.toStdString();
}

}  // namespace sys::detail
