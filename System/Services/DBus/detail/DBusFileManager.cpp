/*
 * Asks the desktop's file manager over D-Bus to show files or folders, answering whether the
 * request can be taken as delivered. Both public methods go through show(), which sends the URIs
 * with an empty second string argument.
 */
#include "System/Services/DBus/detail/DBusFileManager.h"

#include <QDBusError>
#include <QStringList>

#include "System/Services/DBus/detail/DBusLink.h"

namespace sys::detail {

namespace {
constexpr QLatin1String service("org.freedesktop.FileManager1");
constexpr QLatin1String path("/org/freedesktop/FileManager1");
}  // namespace

bool DBusFileManager::showItems(const std::vector<URL>& items) { return show("ShowItems", items); }

bool DBusFileManager::showFolders(const std::vector<URL>& folders) { return show("ShowFolders", folders); }

bool DBusFileManager::show(const char* method, const std::vector<URL>& urls) {
    // Returns false without any call for an empty list, no bus, or a service that is neither owned
    // nor activatable.
    if (urls.empty() || !link_->isConnected() || !link_->hasService(service)) return false;
    QStringList uris;
    // URL text is percent-encoded: blanks and non-ASCII names travel as the protocol wants.
    for (const auto& url : urls) uris << QString::fromStdString(url.absoluteString());
    const auto reply = link_->call(service, path, service, QString::fromLatin1(method), {uris, QString()});
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    // A reply that only timed out counts as delivered; any other error counts as refused.
    return reply.errorName() == QDBusError::errorString(QDBusError::NoReply) ||
           reply.errorName() == QDBusError::errorString(QDBusError::Timeout);
}

}  // namespace sys::detail
