#include "System/AppKit/Qt/QtInstanceChannel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace sys {

namespace {

// First line of what a later start sends; the arguments follow, one a line.
constexpr char magic[] = "corvale-open 1\n";
// A start hands over a command line's worth of links, not more.
constexpr std::size_t limit = 1 << 20;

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

// A connected socket, or -1 with errno set. An instance that does not accept (stopped, or
// its queue full) makes connect() wait: the wait ends at the deadline, with EAGAIN.
int connectWithin(const sockaddr_un& address, std::chrono::steady_clock::time_point deadline) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::close(fd);
            errno = EAGAIN;
            return -1;
        }
        timeval timeout{static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
        if (errno == EINTR) continue;
        int error = errno == EINPROGRESS ? EAGAIN : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
}

// True when nothing listens on the socket any more. An instance that does not accept in
// time is alive all the same.
bool isStale(const sockaddr_un& address) {
    int probe = connectWithin(address, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    if (probe >= 0) {
        ::close(probe);
        return false;
    }
    return errno == ECONNREFUSED;
}

// Lets a socket's calls return at once.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

QtInstanceChannel::HandOver QtInstanceChannel::handOver(const std::string& path,
                                                        const std::vector<std::string>& arguments,
                                                        std::chrono::milliseconds bound) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return HandOver::nobodyListens;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int fd = connectWithin(address, deadline);
    if (fd < 0) return errno == EAGAIN ? HandOver::noAnswer : HandOver::nobodyListens;
    if (!peerIsUs(fd)) {
        ::close(fd);
        return HandOver::nobodyListens;
    }
    setNonBlocking(fd);
    std::string message = magic;
    for (const auto& argument : arguments) {
        if (argument.find('\n') == std::string::npos) message += argument + '\n';
    }
    std::size_t sent = 0;
    while (sent < message.size() && waitFor(fd, POLLOUT, deadline)) {
        ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) break;
        if (n > 0) sent += static_cast<std::size_t>(n);
    }
    HandOver result = HandOver::noAnswer;
    if (sent == message.size()) {
        // The end of the message; the instance answers once it has taken it. One that closes
        // after reading all without a word (as earlier versions do) took it too.
        ::shutdown(fd, SHUT_WR);
        char answer[8];
        while (waitFor(fd, POLLIN, deadline)) {
            ssize_t n = ::recv(fd, answer, sizeof answer, 0);
            if (n >= 0) {
                result = HandOver::delivered;
                break;
            }
            if (errno != EINTR && errno != EAGAIN) break;
        }
    }
    ::close(fd);
    return result;
}

std::unique_ptr<QtInstanceChannel> QtInstanceChannel::listen(const std::string& path, Receiver receive,
                                                             bool takeOver) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return nullptr;
    // A replacement is made beside the socket and renamed over it, so a later start finds one
    // socket or the other, never none.
    const std::string bindPath = takeOver ? path + "." + std::to_string(::getpid()) + ".new" : path;
    sockaddr_un bindAddress;
    if (!fillAddress(bindPath, bindAddress)) return nullptr;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    if (takeOver) ::unlink(bindPath.c_str());  // named after this process: ours
    // Only the owner may connect: the socket is made with no permissions for others.
    mode_t old = ::umask(0177);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&bindAddress), sizeof bindAddress);
    if (!takeOver && bound != 0 && errno == EADDRINUSE && isStale(address)) {
        // A socket nobody answers on: left by an instance that ended without cleaning up.
        struct stat info;
        if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid()) {
            ::unlink(path.c_str());
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ::umask(old);
    struct stat made {};
    bool ok = bound == 0 && ::listen(fd, 16) == 0 && ::lstat(bindPath.c_str(), &made) == 0 &&
              (!takeOver || ::rename(bindPath.c_str(), path.c_str()) == 0);
    if (!ok) {
        ::close(fd);
        if (takeOver && bound == 0) ::unlink(bindPath.c_str());
        return nullptr;
    }
    return std::unique_ptr<QtInstanceChannel>(
        new QtInstanceChannel(fd, path, made.st_dev, made.st_ino, std::move(receive)));
}

QtInstanceChannel::QtInstanceChannel(int fd, std::string path, dev_t device, ino_t inode, Receiver receive)
    : fd_(fd), path_(std::move(path)), device_(device), inode_(inode), receive_(std::move(receive)),
      notifier_(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { accept(); });
    resumeAccepting_.setSingleShot(true);
    QObject::connect(&resumeAccepting_, &QTimer::timeout, this, [this] { notifier_->setEnabled(true); });
}

QtInstanceChannel::~QtInstanceChannel() {
    notifier_.reset();
    for (auto& [fd, peer] : peers_) {
        peer.notifier.reset();
        ::close(fd);
    }
    ::close(fd_);
    // A later instance that took over the name keeps its socket.
    struct stat info;
    if (::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) ::unlink(path_.c_str());
}

void QtInstanceChannel::accept() {
    // Bounded per turn, so a flood of connections leaves the loop its other work.
    for (int turn = 0; turn < 64; ++turn) {
        // Full: the peer that came first has had the longest to speak and goes, so idle
        // peers never keep a start out.
        if (peers_.size() >= kMaximumPeers) dropOldest();
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            // Out of descriptors: a peer of ours makes room.
            if ((errno == EMFILE || errno == ENFILE) && !peers_.empty()) {
                dropOldest();
                continue;
            }
            // Nothing of ours to free: the connection stays queued, and trying again at once
            // would only spin.
            pauseAccepting(std::chrono::milliseconds(500));
            return;
        }
        if (!peerIsUs(fd)) {
            ::close(fd);
            continue;
        }
        auto& peer = peers_[fd];
        peer.arrival = ++arrivals_;
        peer.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(peer.notifier.get(), &QSocketNotifier::activated, this, [this, fd] { read(fd); });
        // A start sends its few lines at once; one that does not is not waited for.
        peer.deadline = std::make_unique<QTimer>();
        peer.deadline->setSingleShot(true);
        QObject::connect(peer.deadline.get(), &QTimer::timeout, this, [this, fd] { drop(fd); });
        peer.deadline->start(kPeerBound);
        // A start sends right after connecting: most have said all by now, and are served
        // before a flood of others could send them away.
        read(fd);
    }
}

void QtInstanceChannel::dropOldest() {
    auto oldest = std::min_element(peers_.begin(), peers_.end(),
                                   [](const auto& a, const auto& b) { return a.second.arrival < b.second.arrival; });
    if (oldest == peers_.end()) return;
    const int fd = oldest->first;
    // What it sent meanwhile is still served.
    read(fd);
    drop(fd);
}

void QtInstanceChannel::pauseAccepting(std::chrono::milliseconds pause) {
    notifier_->setEnabled(false);
    resumeAccepting_.start(pause);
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
    const bool wellFormed = text.rfind(magic, 0) == 0;
    // The start waits for this before it ends.
    if (wellFormed) ::send(fd, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(fd);
    if (!wellFormed) return;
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
    auto& peer = found->second;
    // Off before the descriptor closes: a notifier left on a closed one makes Qt's loop
    // complain ("Invalid socket") and poll it in vain. Deleting either object from its own
    // signal is allowed only later.
    peer.notifier->setEnabled(false);
    peer.notifier.release()->deleteLater();
    peer.deadline->stop();
    peer.deadline.release()->deleteLater();
    peers_.erase(found);
    ::close(fd);
}

}  // namespace sys
