#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace corvale::test {

// A private X server for the tests that need a real one: Xvfb on a free display number it
// picks itself, reachable through its socket only (no TCP). start() waits, with a bound, for
// the server to say it is ready. The server ends by itself when its last client leaves
// (-terminate): a Qt application stays connected until the process exits, and killing the
// server under it would make Qt end the process with an error. A server no client ever reached is stopped when the object goes.
class XvfbServer {
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer() {
        if (!clientsConnected_) stop();
    }
    // A client holds the server now: it ends with the last one.
    void clientConnected() { clientsConnected_ = true; }

    // The display (":N"), or empty when no server could be started.
    std::string start(std::chrono::seconds bound = std::chrono::seconds(15)) {
        // The server picks a free display number itself and writes it to a pipe (-displayfd):
        // two test processes starting servers at once never end up on the same one.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return "";
        std::string args[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-nocursor", "-terminate"};
        char* argv[11];
        for (int i = 0; i < 10; ++i) argv[i] = args[i].data();
        argv[10] = nullptr;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            ::close(fds[0]);
            return "";
        }
        std::string number;
        auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{fds[0], POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0) continue;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) break;
            if (c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            stop();
            return "";
        }
        display_ = ":" + number;
        return display_;
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    bool clientsConnected_ = false;
};

// Points this process, and the programs it starts, at `display` alone: no Wayland, no other Qt
// platform, and no session bus, since with none named libdbus would start one bound to this X
// server (autolaunch), which would outlive the test and keep the server up.
inline void useOnlyDisplay(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvale-no-bus", 1);
}

}  // namespace corvale::test
