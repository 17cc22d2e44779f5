/*
 * Holds screen-saver inhibitions over the shared DBusLink and keeps every cookie it was handed in
 * held_, so releaseAll can give them all back. Each backend built by make is recorded weakly in a
 * process-wide list, which releaseEverything walks. That function is registered with std::atexit
 * on the first make, and with Qt's post routines on the first inhibit made while a
 * QCoreApplication exists. uninhibit erases a cookie before calling UnInhibit, so any later
 * release skips a cookie already given back.
 */
#include "System/Services/DBus/detail/DBusScreenSaver.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "System/Services/DBus/detail/DBusLink.h"

namespace sys::detail {

namespace {

constexpr QLatin1String service("org.freedesktop.ScreenSaver");
constexpr QLatin1String path("/org/freedesktop/ScreenSaver");

// Every screen-saver backend made, so exit can release what they hold. Never destroyed.
struct Live {
    std::mutex mutex;
    // Weak, so the list never keeps a backend alive; expired entries stay in it and are skipped.
    std::vector<std::weak_ptr<DBusScreenSaver>> backends;
};

Live& live() {
    static auto* l = new Live;
    return *l;
}

void releaseEverything() {
    // The list is copied under the lock and walked without it, so releaseAll's bus calls never run
    // while the list is locked.
    std::vector<std::weak_ptr<DBusScreenSaver>> backends;
    {
        std::lock_guard lock(live().mutex);
        backends = live().backends;
    }
    for (const auto& weak : backends)
        if (auto backend = weak.lock()) backend->releaseAll();
}

}  // namespace

std::shared_ptr<DBusScreenSaver> DBusScreenSaver::make(std::shared_ptr<DBusLink> link) {
    auto backend = std::make_shared<DBusScreenSaver>(std::move(link));
    std::lock_guard lock(live().mutex);
    // The lambda runs once per process, so the exit handler is registered on the first make only.
    static const bool atExit = [] { return std::atexit(releaseEverything) == 0; }();
    (void)atExit;
    live().backends.push_back(backend);
    return backend;
}

std::optional<std::uint32_t> DBusScreenSaver::inhibit(const std::string& applicationName, const std::string& reason,
                                                       PowerAssertionKind) {
    // Qt's bus connection may be gone by the time exit handlers run: while an application
    // object lives, release as it shuts down.
    if (QCoreApplication::instance()) {
        // Registered at most once, and only by an inhibit made while an application object exists.
        static const bool postRoutine = [] {
            qAddPostRoutine(releaseEverything);
            return true;
        }();
        (void)postRoutine;
    }
    const auto reply = link_->call(service, path, service, QStringLiteral("Inhibit"),
                                   {QString::fromStdString(applicationName), QString::fromStdString(reason)});
    // A reply that carries no cookie fails just as an error reply does.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "power: cannot keep the desktop awake for \"%s\": %s\n", reason.c_str(),
                     describe(reply).c_str());
        return std::nullopt;
    }
    const auto cookie = reply.arguments().value(0).toUInt();
    std::lock_guard lock(mutex_);
    // Recorded only after a successful reply, so releaseAll sends only cookies the server handed
    // out.
    held_.insert(cookie);
    return cookie;
}

bool DBusScreenSaver::uninhibit(std::uint32_t cookie) {
    {
        std::lock_guard lock(mutex_);
        // A cookie not held, or one already released (by releaseAll at exit, say), returns false
        // with no bus call. Erasing first also keeps two concurrent releases from both calling
        // UnInhibit.
        if (!held_.erase(cookie)) return false;
    }
    const auto reply = link_->call(service, path, service, QStringLiteral("UnInhibit"), {QVariant::fromValue(cookie)});
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    std::fprintf(stderr, "power: cannot release cookie %u: %s\n", cookie, describe(reply).c_str());
    return false;
}

void DBusScreenSaver::releaseAll() {
    std::set<std::uint32_t> held;
    {
        std::lock_guard lock(mutex_);
        held = held_;
    }
    // Works on a copy because uninhibit takes mutex_ and erases from held_ itself.
    for (const auto cookie : held) uninhibit(cookie);
}

}  // namespace sys::detail
