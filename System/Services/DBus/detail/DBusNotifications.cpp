/*
 * Posts desktop notifications by calling the notification server over the shared DBusLink.
 * requestAuthorization only checks that the server answers GetServerInformation. post first asks
 * readsMarkup, whose GetCapabilities answer is cached under the mutex once a reply arrives. It
 * then escapes text when the server reads markup, folds the subtitle into the body, builds the
 * hints map and sends Notify. Failures come back as an Error, or as a line on standard error and
 * false.
 */
#include "System/Services/DBus/detail/DBusNotifications.h"

#include <QStringList>
#include <QVariantMap>

#include <cstdio>

#include "System/Foundation/URL.h"
#include "System/Services/DBus/detail/DBusLink.h"

namespace sys::detail {

namespace {

constexpr QLatin1String service("org.freedesktop.Notifications");
constexpr QLatin1String path("/org/freedesktop/Notifications");

// The service name is passed as the interface too, and every call goes to the same object path.
QDBusMessage callServer(const DBusLink& link, const char* method, const QList<QVariant>& arguments = {}) {
    return link.call(service, path, service, QString::fromLatin1(method), arguments);
}

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

NotificationBackend::Authorization DBusNotifications::requestAuthorization() {
    const auto reply = callServer(*link_, "GetServerInformation");
    // Any reply but a method return counts as refusal, including the error DBusLink gives when
    // there is no bus.
    if (reply.type() == QDBusMessage::ReplyMessage) return {true, nullptr};
    return {false, makeError(Error::withDescription("UNErrorDomain", 1,
                                                    "No notification server answers: " + describe(reply)))};
}

bool DBusNotifications::readsMarkup() {
    std::lock_guard lock(mutex_);
    if (!markup_) {
        const auto reply = callServer(*link_, "GetCapabilities");
        if (reply.type() != QDBusMessage::ReplyMessage) return false;  // asked again next time
        // Only a successful reply is cached. A reply with no first argument reads as an empty
        // list, so it means no markup.
        markup_ = reply.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
    }
    return *markup_;
}

bool DBusNotifications::post(const DesktopNotification& notification) {
    // Read once before any text is built, so subtitle and body are escaped by the same choice.
    const bool markup = readsMarkup();
    auto text = [markup](const std::string& s) {
        const auto q = QString::fromStdString(s);
        return markup ? escaped(q) : q;
    };
    QString body = text(notification.body);
    // A blank or whitespace-only subtitle is dropped. Otherwise it goes first: subtitle "Re: plan"
    // with body "See you" gives "Re: plan\nSee you", and with an empty body just "Re: plan".
    if (!QString::fromStdString(notification.subtitle).trimmed().isEmpty())
        body = body.isEmpty() ? text(notification.subtitle) : text(notification.subtitle) + QLatin1Char('\n') + body;

    QVariantMap hints;
    if (notification.imagePath)
        hints.insert(QStringLiteral("image-path"),
                     QString::fromStdString(URL::fileURLWithPath(*notification.imagePath, false).absoluteString()));
    // Exactly one of the two sound hints is always set.
    if (notification.playsSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    if (notification.desktopEntry) hints.insert(QStringLiteral("desktop-entry"), QString::fromStdString(*notification.desktopEntry));

    // The summary is plain text by the protocol: never escaped.
    const auto reply = callServer(*link_, "Notify",
                                  {QString::fromStdString(notification.applicationName), QVariant::fromValue(0u),
                                   QString(), QString::fromStdString(notification.title), body, QStringList(), hints,
                                   QVariant::fromValue(-1)});
    // The Notify call above sends replaces-id 0 for a new notification, no icon, no actions, and a
    // time-out of -1, which leaves the expiry to the server. Only a method return counts as shown.
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    // A failure is logged with the title and reported to the caller only as false.
    std::fprintf(stderr, "notifications: cannot show \"%s\": %s\n", notification.title.c_str(), describe(reply).c_str());
    return false;
}

}  // namespace sys::detail
