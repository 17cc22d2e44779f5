#include "System/AppKit/Qt/QtInstanceChannel.h"

#include <QCoreApplication>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "System/Dispatch/DispatchQueue.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"
#include "tests/support/WatchedProcess.h"

using namespace sys;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using HandOver = QtInstanceChannel::HandOver;

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A socket connected to `path` that says nothing; -1 when the instance did not take it within
// `bound`.
int idlePeer(const std::string& path, std::chrono::milliseconds bound) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{0, static_cast<suseconds_t>(std::chrono::microseconds(bound).count())};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    auto address = addressOf(path);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

// The instance in a process of its own, as a running application holds it: listens at the
// path, prints "got <line>" for each line handed over, ends on "quit". With a descriptor
// limit, it runs that close to the ceiling.
int runInstanceChildIfAsked() {
    const char* path = std::getenv("CORVALE_INSTANCE_CHILD");
    if (!path) return 0;
    if (const char* limit = std::getenv("CORVALE_INSTANCE_CHILD_NOFILE")) {
        rlimit low{std::stoul(limit), std::stoul(limit)};
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0) std::_Exit(4);
    }
    static int argc = 1;
    static char name[] = "instance";
    static char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    auto channel = QtInstanceChannel::listen(path, [&](std::vector<std::string> lines) {
        for (const auto& line : lines) {
            std::printf("got %s\n", line.c_str());
            if (line == "quit") application.quit();
        }
        std::fflush(stdout);
    });
    if (!channel) std::_Exit(3);
    std::printf("listening\n");
    std::fflush(stdout);
    application.exec();
    channel.reset();
    std::_Exit(0);
}
const int instanceChild = runInstanceChildIfAsked();

// One instance process (this program again, doing the job above).
class InstanceProcess : public corvale::test::WatchedProcess {
public:
    explicit InstanceProcess(const std::string& path, std::optional<int> descriptorLimit = std::nullopt)
        : WatchedProcess("/proc/self/exe", {}, environment(path, descriptorLimit)) {}

    // Processor time used so far, user and system.
    std::chrono::milliseconds cpuTime() const {
        std::ifstream stat("/proc/" + std::to_string(pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) user = std::stoull(field);
            if (i == 15) system = std::stoull(field);
        }
        return std::chrono::milliseconds((user + system) * 1000 / static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK)));
    }

private:
    static std::vector<std::string> environment(const std::string& path, std::optional<int> descriptorLimit) {
        std::vector<std::string> env{"CORVALE_INSTANCE_CHILD=" + path};
        if (descriptorLimit) env.push_back("CORVALE_INSTANCE_CHILD_NOFILE=" + std::to_string(*descriptorLimit));
        return env;
    }
};

class QtInstanceChannelTest : public corvale::test::DesktopFixture {
protected:
    std::string socketPath() { return (home() / "run" / "app.instance").string(); }

    // Connects to `path` and sends `bytes` as they are; false when no one listens.
    static bool sendRaw(const std::string& path, const std::string& bytes) {
        auto address = addressOf(path);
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

    // Hands over from another thread while this one runs the instance's loop.
    static HandOver handOverWhileRunning(const std::string& path, const std::vector<std::string>& arguments) {
        auto result = std::async(std::launch::async, [&] { return QtInstanceChannel::handOver(path, arguments); });
        waitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                std::chrono::seconds(30));
        return result.get();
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
    EXPECT_EQ(handOverWhileRunning(socketPath(), {"file:///x.png", "bad\nline"}), HandOver::delivered);
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<std::string>{"file:///x.png"});
    first.reset();
    EXPECT_EQ(QtInstanceChannel::handOver(socketPath(), {"file:///x.png"}), HandOver::nobodyListens);

    // A socket file left behind by an instance that died.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    auto address = addressOf(socketPath());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_EQ(QtInstanceChannel::handOver(socketPath(), {}), HandOver::nobodyListens);
    EXPECT_NE(QtInstanceChannel::listen(socketPath(), [](auto) {}), nullptr);
}

TEST_F(QtInstanceChannelTest, AnInstanceThatTookOverKeepsTheSocketWhenTheOldOneEnds) {
    std::vector<std::string> toOld, toNew;
    auto old = QtInstanceChannel::listen(socketPath(), [&](std::vector<std::string> lines) { toOld = lines; });
    auto taken = QtInstanceChannel::listen(socketPath(), [&](std::vector<std::string> lines) { toNew = lines; }, true);
    ASSERT_TRUE(old && taken);
    EXPECT_EQ(handOverWhileRunning(socketPath(), {"one"}), HandOver::delivered);
    old.reset();
    EXPECT_EQ(handOverWhileRunning(socketPath(), {"two"}), HandOver::delivered);
    EXPECT_TRUE(toOld.empty());
    EXPECT_EQ(toNew, std::vector<std::string>{"two"});
    EXPECT_EQ(std::distance(fs::directory_iterator(home() / "run"), fs::directory_iterator()), 1)
        << "no socket of the take-over is left beside it";
}

TEST_F(QtInstanceChannelTest, EveryHandOverIsAnsweredAndItsPeerLetGo) {
    int received = 0;
    auto channel = QtInstanceChannel::listen(socketPath(), [&](std::vector<std::string>) { ++received; });
    ASSERT_NE(channel, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(handOverWhileRunning(socketPath(), {"file:///a.png"}), HandOver::delivered);
    EXPECT_TRUE(waitFor([&] { return received == 5 && channel->peerCount() == 0; }));
}

// Peers that connect and say nothing, from another process: each is dropped within a few
// seconds, at most a bounded number are held at once, and a start among them is answered.
TEST_F(QtInstanceChannelTest, IdlePeersAreDroppedAndNeverKeepAStartOut) {
    constexpr int kIdle = 100;
    int received = 0;
    auto channel = QtInstanceChannel::listen(socketPath(), [&](std::vector<std::string>) { ++received; });
    ASSERT_NE(channel, nullptr);
    // Each idle peer in a thread of its own: connect() waits while the queue is full.
    std::atomic<int> closed{0}, connected{0};
    std::vector<std::thread> peers;
    for (int i = 0; i < kIdle; ++i) {
        peers.emplace_back([&] {
            int fd = -1;
            const auto deadline = Clock::now() + std::chrono::seconds(60);
            while (fd < 0 && Clock::now() < deadline) fd = idlePeer(socketPath(), std::chrono::milliseconds(500));
            if (fd < 0) return;
            ++connected;
            pollfd p{fd, POLLIN, 0};
            char byte;
            if (::poll(&p, 1, 60000) > 0 && ::recv(fd, &byte, 1, 0) == 0) ++closed;
            ::close(fd);
        });
    }
    std::size_t mostPeers = 0;
    waitFor([&] {
        mostPeers = std::max(mostPeers, channel->peerCount());
        return connected >= 40;
    }, std::chrono::seconds(30));
    EXPECT_EQ(handOverWhileRunning(socketPath(), {"a start among idle peers"}), HandOver::delivered);
    EXPECT_TRUE(waitFor([&] {
        mostPeers = std::max(mostPeers, channel->peerCount());
        return closed == kIdle;
    }, std::chrono::seconds(60))) << closed << " of " << kIdle << " idle peers dropped";
    for (auto& peer : peers) peer.join();
    EXPECT_EQ(received, 1);
    EXPECT_LE(mostPeers, QtInstanceChannel::kMaximumPeers);
    EXPECT_TRUE(waitFor([&] { return channel->peerCount() == 0; }));
}

// An instance that runs out of descriptors (a low limit, set in its own process) does not spin
// on the accept that fails, and still answers a start.
TEST_F(QtInstanceChannelTest, AnInstanceAtItsDescriptorLimitNeitherSpinsNorShutsStartsOut) {
    InstanceProcess instance(socketPath(), 24);
    ASSERT_TRUE(instance.waitForOutput("listening\n")) << instance.output();
    std::vector<int> idle;
    for (int i = 0; i < 60; ++i) {
        int fd = idlePeer(socketPath(), std::chrono::milliseconds(100));
        if (fd >= 0) idle.push_back(fd);
    }
    // While the idle peers hold its descriptors: a second of its time, how much of the CPU.
    const auto before = instance.cpuTime();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto used = instance.cpuTime() - before;
    EXPECT_LT(used.count(), 300) << "ms of processor time in a second with idle peers";
    EXPECT_EQ(QtInstanceChannel::handOver(socketPath(), {"hello"}), HandOver::delivered);
    EXPECT_TRUE(instance.waitForOutput("got hello\n")) << instance.output();
    EXPECT_EQ(QtInstanceChannel::handOver(socketPath(), {"quit"}), HandOver::delivered);
    EXPECT_EQ(instance.waitForExit(), 0);
    for (int fd : idle) ::close(fd);
}

// A stopped instance (SIGSTOP) accepts nothing: every start gives up within its bound and says
// the instance does not answer; none hangs, however many come. Continued, it serves again.
TEST_F(QtInstanceChannelTest, AStoppedInstanceNeverHangsAStart) {
    InstanceProcess instance(socketPath());
    ASSERT_TRUE(instance.waitForOutput("listening\n")) << instance.output();
    ASSERT_EQ(::kill(instance.pid(), SIGSTOP), 0);
    std::vector<std::future<HandOver>> starts;
    const auto began = Clock::now();
    for (int i = 0; i < 24; ++i) {
        starts.push_back(std::async(std::launch::async, [this, i] {
            return QtInstanceChannel::handOver(socketPath(), {"start " + std::to_string(i)});
        }));
    }
    for (auto& start : starts) {
        ASSERT_EQ(start.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a start hangs";
        EXPECT_EQ(start.get(), HandOver::noAnswer);
    }
    EXPECT_LT(Clock::now() - began, QtInstanceChannel::kAnswerBound * 3);
    ASSERT_EQ(::kill(instance.pid(), SIGCONT), 0);
    EXPECT_EQ(QtInstanceChannel::handOver(socketPath(), {"continued"}), HandOver::delivered);
    EXPECT_TRUE(instance.waitForOutput("got continued\n")) << instance.output();
    EXPECT_EQ(QtInstanceChannel::handOver(socketPath(), {"quit"}), HandOver::delivered);
    EXPECT_EQ(instance.waitForExit(), 0);
}

}  // namespace
