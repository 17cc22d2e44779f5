#include "System/AppKit/ClipboardOwner/ClipboardOwner.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "System/AppKit/DesktopClipboard.h"
#include "System/AppKit/NSPasteboardType.h"
#include "System/Foundation/Error.h"

namespace sys {

namespace {

void say(const std::string& line) { std::fprintf(stderr, "corvale-clipboard: %s\n", line.c_str()); }

std::shared_ptr<const SelectionServer::Bytes> textBytes(std::string text) {
    auto bytes = std::make_shared<SelectionServer::Bytes>();
    bytes->text = std::move(text);
    return bytes;
}

// An item's bytes as they lie in the store: its file mapped, or (held elsewhere) read.
std::shared_ptr<const SelectionServer::Bytes> storedBytes(const PasteboardData& data) {
    auto bytes = std::make_shared<SelectionServer::Bytes>();
    FileDescriptor file = data.openFile();
    if (file && data.count()) bytes->file = MappedFile::map(file.get(), static_cast<std::size_t>(*data.count()));
    else bytes->text = data.data()->string();
    return bytes;
}

// STRING is Latin-1: what has no place in it becomes "?".
std::string latin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(code < 0x100 && (length > 1 || c < 0x80) ? static_cast<char>(code) : '?');
        i += length;
    }
    return out;
}

}  // namespace

ClipboardOwner::ClipboardOwner(XConnection& x, PasteboardStore store, Setup setup)
    : x_(x), store_(std::move(store)), setup_(std::move(setup)), server_(x) {}

std::vector<SelectionServer::Target> ClipboardOwner::targetsFor(const PasteboardContents& contents) {
    std::vector<SelectionServer::Target> targets;
    std::set<std::string> named;
    auto add = [&](const std::string& name, const std::string& type, std::shared_ptr<const SelectionServer::Bytes> bytes) {
        if (named.insert(name).second) targets.push_back({name, type, std::move(bytes)});
    };
    std::optional<std::string> text;
    std::vector<std::string> uris;
    for (const auto& item : contents.items)
        for (const auto& entry : item.entries()) {
            // A type declared without bytes is not offered: a reader gets nothing rather than
            // an empty text.
            if (!entry.data) continue;
            if (entry.type == NSPasteboardType::fileURL) {
                uris.push_back(entry.data->data()->string());
            } else if (entry.type == NSPasteboardType::string) {
                if (!text) text = entry.data->data()->string();
            } else {
                auto bytes = storedBytes(*entry.data);
                for (const auto& mime : DesktopClipboard::mimeTypes(entry.type)) add(mime, mime, bytes);
            }
        }
    if (!uris.empty()) {
        std::string list;
        for (const auto& uri : uris) list += uri + "\r\n";
        add("text/uri-list", "text/uri-list", textBytes(list));
        // Pasted as text where no text is given, as other toolkits do.
        if (!text) {
            text.emplace();
            for (const auto& uri : uris) *text += (text->empty() ? "" : "\n") + uri;
        }
    }
    if (text) {
        auto utf8 = textBytes(*text);
        add("UTF8_STRING", "UTF8_STRING", utf8);
        add("text/plain;charset=utf-8", "text/plain;charset=utf-8", utf8);
        add("text/plain", "text/plain", utf8);
        add("TEXT", "UTF8_STRING", utf8);
        add("STRING", "STRING", textBytes(latin1(*text)));
    }
    add(DesktopClipboard::ownerMime, DesktopClipboard::ownerMime, textBytes(std::to_string(contents.changeCount)));
    return targets;
}

int ClipboardOwner::run() {
    // A writer that has gone must not end us by closing its socket while we answer.
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t stops;
    sigemptyset(&stops);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, s);
    ::sigprocmask(SIG_BLOCK, &stops, nullptr);
    signals_ = ::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);

    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The manifest is replaced by a rename: a new generation shows as one moved-in file.
    if (inotify_ < 0 || ::inotify_add_watch(inotify_, store_.folder().c_str(), IN_MOVED_TO) < 0) {
        say("cannot watch " + store_.folder().string());
        end();
        return 1;
    }
    if (setup_.writerFd >= 0) writers_.push_back(setup_.writerFd);
    listen();
    if (!setup_.waitForWriter) {
        reload();
        // Whatever the first load came to, the writer waits no longer.
        if (setup_.writerFd >= 0) answer(setup_.writerFd);
    }
    while (running_) {
        while (xcb_generic_event_t* event = x_.pollEvent()) {
            const auto outcome = server_.handle(*event);
            std::free(event);
            if (outcome == SelectionServer::Outcome::lost) lost();
            if (!running_) break;
        }
        if (!running_) break;
        if (x_.failed()) {
            say("the connection to the X server broke");
            end();
            break;
        }
        x_.flush();
        std::vector<pollfd> fds{{x_.fd(), POLLIN, 0}, {inotify_, POLLIN, 0}, {signals_, POLLIN, 0}, {listener_, POLLIN, 0}};
        for (int writer : writers_) fds.push_back({writer, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), server_.millisecondsToNextExpiry()) < 0) {
            if (errno == EINTR) continue;
            say("poll failed");
            end();
            break;
        }
        if (fds[2].revents) {
            // Asked to stop (logging out, uninstalling): the store keeps its generation.
            end();
            break;
        }
        if (fds[1].revents && drainStoreEvents()) reload();
        if (fds[3].revents) {
            const int writer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (writer >= 0) writers_.push_back(writer);
        }
        for (std::size_t i = 4; running_ && i < fds.size(); ++i)
            if (fds[i].revents) hear(fds[i].fd);
        server_.expire();
    }
    for (int writer : writers_) ::close(writer);
    writers_.clear();
    return 0;
}

void ClipboardOwner::hear(int writer) {
    char asked[64];
    const ssize_t n = ::recv(writer, asked, sizeof asked, MSG_DONTWAIT);
    if (n > 0) {
        // Its write is in the store before it asks: a rename not yet seen is its own.
        if (drainStoreEvents() || !everServed_) reload();
        if (running_) answer(writer);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    forget(writer);
    // Started for a write that never came.
    if (writer == setup_.writerFd && !everServed_) end();
}

void ClipboardOwner::forget(int writer) {
    ::close(writer);
    std::erase(writers_, writer);
}

bool ClipboardOwner::drainStoreEvents() {
    char events[4096];
    bool any = false;
    while (::read(inotify_, events, sizeof events) > 0) any = true;
    return any;
}

void ClipboardOwner::answer(int writer) {
    const char done = '1';
    if (::send(writer, &done, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) forget(writer);
}

void ClipboardOwner::listen() {
    // Without it writers still reach the desktop, a moment later.
    listener_ = DesktopClipboard::listenAsOwner(setup_.lockPath).release();
}

void ClipboardOwner::stopListening() {
    if (listener_ < 0) return;
    ::unlink(DesktopClipboard::ownerSocketPath(setup_.lockPath).c_str());
    ::close(listener_);
    listener_ = -1;
}

bool ClipboardOwner::reload() {
    PasteboardContents contents;
    std::vector<SelectionServer::Target> targets;
    try {
        contents = store_.contents();
        std::vector<std::vector<std::string>> types;
        for (const auto& item : contents.items) types.push_back(item.types());
        if (DesktopClipboard::isForeign(types)) {
            end();
            return false;
        }
        targets = targetsFor(contents);
    } catch (const Error& error) {
        // The store changed under us: a newer generation follows with its own event.
        say(error.localizedDescription());
        return false;
    }
    // Every event is a new manifest: a new generation, or more types or bytes in the same
    // one (the change count stays for those), so each is served anew, and taken anew so
    // clipboard watchers see each one.
    server_.offer(targets);
    if (!server_.take()) {
        say("the X server did not give us the clipboard");
        end();
        return false;
    }
    served_ = contents.changeCount;
    everServed_ = true;
    return true;
}

void ClipboardOwner::lost() {
    // Our readers learn it from the store: the change count moves on once.
    int marked = 0;
    try {
        marked = store_.replaceIfUnchanged(served_, {DesktopClipboard::foreignMarker()});
    } catch (const Error& error) {
        say(error.localizedDescription());
    }
    stopListening();
    DesktopClipboard::releaseOwnerLock(setup_.lockFd);
    // A write that came while we let go found the lock held and started no owner: it is
    // newer than the other application's, so we take the clipboard back for it.
    std::optional<int> now;
    try {
        now = store_.changeCount();
    } catch (const Error&) {
        // A store we cannot read has nothing newer to serve.
    }
    if (now && *now != (marked ? marked : served_)) {
        // By its path: the file others lock now, should it have been made anew.
        FileDescriptor again = DesktopClipboard::takeOwnerLock(setup_.lockPath);
        if (again) {
            ::close(setup_.lockFd);
            setup_.lockFd = again.release();
            listen();
            drainStoreEvents();
            if (reload()) return;
        }
    }
    end();
}

void ClipboardOwner::end() {
    running_ = false;
    stopListening();
    if (setup_.lockFd >= 0) DesktopClipboard::releaseOwnerLock(setup_.lockFd);
}

}  // namespace sys
