#include "System/AppKit/Qt/QtInstanceChannel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "System/Dispatch/DispatchQueue.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"

using namespace sys;

namespace {

class QtInstanceChannelTest : public corvale::test::DesktopFixture {
protected:
    std::string socketPath() { return (home() / "run" / "app.instance").string(); }

    // Connects to `path` and sends `bytes` as they are; false when no one listens.
    static bool sendRaw(const std::string& path, const std::string& bytes) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        for (std::size_t sent = 0; ok && sent < bytes.size();) {
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) ok = false;
            else sent += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return ok;
    }
};

TEST_F(QtInstanceChannelTest, WhatLaterStartsSendIsReceivedWhenWellFormed) {
    std::vector<std::vector<std::string>> received;
    auto channel = QtInstanceChannel::listen(socketPath(), [&](std::vector<std::string> lines) {
        received.push_back(std::move(lines));
    });
    ASSERT_NE(channel, nullptr);
    struct stat info;
    ASSERT_EQ(::stat(socketPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    struct Case {
        const char* label;
        std::string bytes;
        std::optional<std::vector<std::string>> expected;  // nullopt: nothing is delivered
    };
    const Case cases[] = {
        {"two links", "corvale-open 1\nfile:///a.png\nhttps://example.org/\n",
         std::vector<std::string>{"file:///a.png", "https://example.org/"}},
        {"no arguments", "corvale-open 1\n", std::vector<std::string>{}},
        {"a cut-off last line is left out", "corvale-open 1\nfile:///a.png\nfile:///b", std::vector<std::string>{"file:///a.png"}},
        {"another protocol", "GET / HTTP/1.0\n\n", std::nullopt},
        {"more than a command line", "corvale-open 1\n" + std::string(2 << 20, 'x') + "\n", std::nullopt},
    };
    for (const auto& c : cases) {
        received.clear();
        // From another thread: the instance reads only while its loop runs. A marker follows;
        // once it is in, the case's bytes were dealt with.
        std::thread sender([&] {
            sendRaw(socketPath(), c.bytes);
            sendRaw(socketPath(), "corvale-open 1\nmarker\n");
        });
        bool done = waitFor([&] { return !received.empty() && received.back() == std::vector<std::string>{"marker"}; });
        sender.join();
        ASSERT_TRUE(done) << c.label;
        received.pop_back();
        if (c.expected) {
            ASSERT_EQ(received.size(), 1u) << c.label;
            EXPECT_EQ(received[0], *c.expected) << c.label;
        } else {
            EXPECT_TRUE(received.empty()) << c.label;
        }
    }
}

TEST_F(QtInstanceChannelTest, ALiveInstanceKeepsItsSocketAndAStaleOneIsReplaced) {
    std::vector<std::string> got;
    auto first = QtInstanceChannel::listen(socketPath(), [&](std::vector<std::string> lines) { got = lines; });
    ASSERT_NE(first, nullptr);
    // A second start cannot take the socket of a running one, and hands over instead.
    EXPECT_EQ(QtInstanceChannel::listen(socketPath(), [](auto) {}), nullptr);
    EXPECT_TRUE(QtInstanceChannel::handOver(socketPath(), {"file:///x.png", "bad\nline"}));
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<std::string>{"file:///x.png"});
    first.reset();
    EXPECT_FALSE(QtInstanceChannel::handOver(socketPath(), {"file:///x.png"}));

    // A socket file left behind by an instance that died.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_FALSE(QtInstanceChannel::handOver(socketPath(), {}));
    EXPECT_NE(QtInstanceChannel::listen(socketPath(), [](auto) {}), nullptr);
}

}  // namespace
