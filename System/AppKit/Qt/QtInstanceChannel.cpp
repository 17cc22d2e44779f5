#include "System/AppKit/Qt/QtInstanceChannel.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sys {

namespace {

// First line of what a later start sends; the arguments follow, one a line.
constexpr char magic[] = "corvale-open 1\n";
// A start hands over a command line's worth of links, not more.
constexpr std::size_t limit = 1 << 20;
constexpr int timeoutMs = 3000;

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peerIsUs(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

// Waits for `events` on `fd` until the deadline.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// True when nothing listens on the socket any more.
bool isStale(const sockaddr_un& address) {
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    bool refused = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                   errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

}  // namespace

bool QtInstanceChannel::handOver(const std::string& path, const std::vector<std::string>& arguments) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool delivered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && peerIsUs(fd)) {
        std::string message = magic;
        for (const auto& argument : arguments) {
            if (argument.find('\n') == std::string::npos) message += argument + '\n';
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::size_t sent = 0;
        while (sent < message.size() && waitFor(fd, POLLOUT, deadline)) {
            ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EINTR && errno != EAGAIN) break;
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        // Once sent, the instance reads it when its loop comes round, however busy it is now.
        delivered = sent == message.size();
    }
    ::close(fd);
    return delivered;
}

std::unique_ptr<QtInstanceChannel> QtInstanceChannel::listen(const std::string& path, Receiver receive) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return nullptr;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    // Only the owner may connect: the socket is made with no permissions for others.
    mode_t old = ::umask(0177);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (bound != 0 && errno == EADDRINUSE && isStale(address)) {
        // A socket nobody answers on: left by an instance that ended without cleaning up.
        struct stat info;
        if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid()) {
            ::unlink(path.c_str());
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ::umask(old);
    if (bound != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<QtInstanceChannel>(new QtInstanceChannel(fd, path, std::move(receive)));
}

QtInstanceChannel::QtInstanceChannel(int fd, std::string path, Receiver receive)
    : fd_(fd), path_(std::move(path)), receive_(std::move(receive)),
      notifier_(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { accept(); });
}

QtInstanceChannel::~QtInstanceChannel() {
    notifier_.reset();
    for (auto& [fd, peer] : peers_) {
        peer.notifier.reset();
        ::close(fd);
    }
    ::close(fd_);
    ::unlink(path_.c_str());
}

void QtInstanceChannel::accept() {
    for (;;) {
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        if (!peerIsUs(fd)) {
            ::close(fd);
            continue;
        }
        auto& peer = peers_[fd];
        peer.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(peer.notifier.get(), &QSocketNotifier::activated, this, [this, fd] { read(fd); });
    }
}

void QtInstanceChannel::read(int fd) {
    auto found = peers_.find(fd);
    if (found == peers_.end()) return;
    auto& buffer = found->second.buffer;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            if (buffer.size() > limit) return drop(fd);  // not a command line
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        break;  // the end, or an error
    }
    std::string text = std::move(buffer);
    drop(fd);
    if (text.rfind(magic, 0) != 0) return;
    std::vector<std::string> lines;
    std::size_t start = sizeof magic - 1;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) break;  // a cut-off last line is not taken
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    receive_(std::move(lines));
}

void QtInstanceChannel::drop(int fd) {
    auto found = peers_.find(fd);
    if (found == peers_.end()) return;
    // Deleting a notifier from its own signal is allowed only later.
    found->second.notifier.release()->deleteLater();
    peers_.erase(found);
    ::close(fd);
}

}  // namespace sys
