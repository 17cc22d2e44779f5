#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvale::test {

// What the bytes of a connection pass through: nothing (plain HTTP), or TLS (see
// LoopbackTLS.h). A stream reads and writes like recv and send on a blocking socket.
class LoopbackTransport {
public:
    class Stream {
    public:
        virtual ~Stream() = default;
        virtual ssize_t read(char* buffer, std::size_t size) = 0;
        virtual ssize_t write(const char* bytes, std::size_t size) = 0;
        // Bytes read from the socket already and not yet handed out.
        virtual bool hasBufferedBytes() const { return false; }
    };
    virtual ~LoopbackTransport() = default;
    virtual std::string scheme() const = 0;
    // The stream of an accepted socket; null when the connection could not be set up.
    virtual std::unique_ptr<Stream> accept(int fd) = 0;
};

// Bytes straight to the socket.
class PlainTransport : public LoopbackTransport {
public:
    std::string scheme() const override { return "http"; }
    std::unique_ptr<Stream> accept(int fd) override { return std::make_unique<Socket>(fd); }

private:
    struct Socket : Stream {
        explicit Socket(int fd) : fd(fd) {}
        ssize_t read(char* buffer, std::size_t size) override { return ::recv(fd, buffer, size, 0); }
        ssize_t write(const char* bytes, std::size_t size) override { return ::send(fd, bytes, size, MSG_NOSIGNAL); }
        int fd;
    };
};

// A tiny HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests of code that fetches
// URLs: it never leaves loopback. Each connection gets its own thread and one answer, made by
// the handler; the destructor releases even connections told to hang. With a TLS transport
// it serves HTTPS.
class LoopbackHTTPServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;
    };
    struct Response {
        int status = 200;
        std::string body{};
        std::vector<std::pair<std::string, std::string>> headers{};
        bool contentLength = true;     // false: no length, the end of the body is the close
        std::size_t streamBytes = 0;   // then this many 'x' bytes more, until the client leaves
        std::chrono::milliseconds trickle{0};  // when given, those bytes one at a time, this far apart
        bool hang = false;             // read the request, never answer
        bool closeWithoutAnswer = false;
    };
    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHTTPServer(Handler handler,
                                std::shared_ptr<LoopbackTransport> transport = std::make_shared<PlainTransport>())
        : handler_(std::move(handler)), transport_(std::move(transport)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe2(stop_, O_CLOEXEC) != 0) {
            throw std::runtime_error("loopback server: cannot listen");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackHTTPServer() {
        (void)!::write(stop_[1], "x", 1);
        acceptor_.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard guard(lock_);
            connections.swap(connections_);
        }
        for (auto& connection : connections) connection.join();
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return transport_->scheme() + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requestCount() const { return requests_.load(); }

    // A loopback port nobody listens on: connecting to it is refused.
    static int closedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    // Waits until fd is readable (true) or the server stops (false).
    bool waitReadable(int fd) const {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {
        }
        return (fds[1].revents & POLLIN) == 0;
    }

    void acceptLoop() {
        while (waitReadable(listener_)) {
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard guard(lock_);
            connections_.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
        }
    }

    void serve(int client) {
        if (!waitReadable(client)) return;
        auto stream = transport_->accept(client);
        if (!stream) return;
        auto readable = [&] { return stream->hasBufferedBytes() || waitReadable(client); };
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!readable()) return;
            const ssize_t n = stream->read(buffer, sizeof buffer);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        ++requests_;
        const Response response = handler_(parse(head));
        if (response.closeWithoutAnswer) return;
        if (response.hang) {
            // Until the client gives up or the server stops.
            while (readable() && stream->read(buffer, sizeof buffer) > 0) {
            }
            return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\nConnection: close\r\n";
        for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
        if (response.contentLength) {
            out += "Content-Length: " + std::to_string(response.body.size() + response.streamBytes) + "\r\n";
        }
        out += "\r\n" + response.body;
        if (!sendAll(*stream, out)) return;
        if (response.trickle.count() > 0) {
            for (std::size_t sent = 0; sent < response.streamBytes; ++sent) {
                // Until the client leaves or the server stops.
                pollfd stop{stop_[0], POLLIN, 0};
                if (::poll(&stop, 1, static_cast<int>(response.trickle.count())) != 0) return;
                if (!sendAll(*stream, "x")) return;
            }
            return;
        }
        const std::string chunk(64 * 1024, 'x');
        for (std::size_t sent = 0; sent < response.streamBytes; sent += chunk.size()) {
            if (!sendAll(*stream, chunk.substr(0, std::min(chunk.size(), response.streamBytes - sent)))) return;
        }
    }

    static bool sendAll(LoopbackTransport::Stream& stream, const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = stream.write(bytes.data() + at, bytes.size() - at);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

    static Request parse(const std::string& head) {
        Request request;
        std::size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const std::size_t space1 = first.find(' ');
        const std::size_t space2 = first.find(' ', space1 + 1);
        request.method = first.substr(0, space1);
        request.target = first.substr(space1 + 1, space2 - space1 - 1);
        for (std::size_t at = lineEnd + 2; at < head.size();) {
            const std::size_t end = head.find("\r\n", at);
            const std::string line = head.substr(at, end - at);
            if (line.empty()) break;
            if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
                const std::size_t value = std::min(line.find_first_not_of(' ', colon + 1), line.size());
                request.headers[line.substr(0, colon)] = line.substr(value);
            }
            at = end + 2;
        }
        return request;
    }

    Handler handler_;
    std::shared_ptr<LoopbackTransport> transport_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<std::thread> connections_;
};

}  // namespace corvale::test
