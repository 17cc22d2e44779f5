#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace corvale::test {

// A private X server for the tests that need a real one: Xvfb on the first free display
// number, reachable through its socket only (no TCP). start() waits for its socket with a
// bound. The server ends by itself when its last client leaves (-terminate): a Qt application
// stays connected until the process exits, and killing the server under it would make Qt end
// the process with an error. A server no client ever reached is stopped when the object goes.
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
        for (int number = 91; number < 160; ++number) {
            auto socket = "/tmp/.X11-unix/X" + std::to_string(number);
            auto lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            std::string display = ":" + std::to_string(number);
            std::string args[] = {"Xvfb", display, "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-nocursor", "-terminate"};
            char* argv[10];
            for (int i = 0; i < 9; ++i) argv[i] = args[i].data();
            argv[9] = nullptr;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ);
            posix_spawn_file_actions_destroy(&actions);
            if (spawned != 0) return "";
            auto deadline = std::chrono::steady_clock::now() + bound;
            bool ended = false;
            // Ours once its lock file names it: a socket alone may be another test's server
            // that took the same number a moment earlier.
            auto ours = [&] {
                std::ifstream in(lock);
                pid_t owner = -1;
                return std::filesystem::exists(socket) && (in >> owner) && owner == pid_;
            };
            while (!ours() && std::chrono::steady_clock::now() < deadline) {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    ended = true;  // another server took the number first
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (ended) {
                pid_ = -1;
                continue;
            }
            if (!ours()) {
                stop();
                return "";
            }
            display_ = display;
            return display_;
        }
        return "";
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

}  // namespace corvale::test
