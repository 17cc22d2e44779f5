#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace corvale::test {

// A program started as a person starts it, its standard output and standard error read
// together as they come, so a test can wait for a line while the program runs on. Killed
// when the object goes, unless it has ended.
class WatchedProcess {
public:
    using Clock = std::chrono::steady_clock;

    // `program` is a path; `arguments` follow it. `environment` entries ("NAME=value") are
    // added to the test's own.
    explicit WatchedProcess(const std::string& program, std::vector<std::string> arguments = {},
                            const std::vector<std::string>& environment = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (auto& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~WatchedProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    WatchedProcess(const WatchedProcess&) = delete;
    WatchedProcess& operator=(const WatchedProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads output until it holds `text`; false when it does not within the bound.
    bool waitForOutput(const std::string& text, std::chrono::seconds bound = std::chrono::seconds(30)) {
        auto deadline = Clock::now() + bound;
        while (output_.find(text) == std::string::npos) {
            if (Clock::now() > deadline || !readSome(deadline)) return output_.find(text) != std::string::npos;
        }
        return true;
    }
    // Waits for the program to end: its exit status (128 + the signal when killed by one), or
    // nullopt when it still runs after the bound.
    std::optional<int> waitForExit(std::chrono::seconds bound = std::chrono::seconds(30)) {
        auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            readSome(Clock::now() + std::chrono::milliseconds(50));
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                while (readSome(Clock::now() + std::chrono::milliseconds(50))) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return std::nullopt;
    }
    const std::string& output() const { return output_; }

private:
    bool readSome(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{out_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return false;
        char buffer[4096];
        auto n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string output_;
};

}  // namespace corvale::test
