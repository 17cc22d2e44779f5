#include "System/AppKit/ProcessLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace sys {

namespace {

// Arguments and environment in the form posix_spawn takes, kept alive with their strings.
struct SpawnArguments {
    std::vector<std::string> variables;
    std::vector<char*> argv, envp;

    explicit SpawnArguments(const ProcessLaunch& launch) {
        for (const auto& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (char** e = environ; e && *e; ++e) {
            const std::string entry(*e);
            const auto name = entry.substr(0, entry.find('='));
            if (!launch.environment.count(name)) variables.push_back(entry);
        }
        for (const auto& [name, value] : launch.environment) variables.push_back(name + "=" + value);
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
    }
};

// Starts the child; `outputFd` (when >= 0) becomes its standard output.
std::optional<pid_t> spawn(const ProcessLaunch& launch, int outputFd) {
    if (launch.arguments.empty() || launch.arguments.front().empty()) {
        std::fprintf(stderr, "launch: no program to start\n");
        return std::nullopt;
    }
    SpawnArguments args(launch);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else if (launch.silent) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (launch.silent) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Moved out of the way first, so no descriptor is overwritten before it is handed on.
    std::vector<int> moved;
    for (int fd : launch.descriptors) {
        int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 100);
        moved.push_back(high);
        if (high >= 0) posix_spawn_file_actions_adddup2(&actions, high, 3 + static_cast<int>(moved.size()) - 1);
    }
    // A detached child keeps none of our other descriptors: a pipe our caller reads to its end
    // must close when we end, not when the child does.
    if (launch.detached)
        posix_spawn_file_actions_addclosefrom_np(&actions, 3 + static_cast<int>(launch.descriptors.size()));
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (launch.detached) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args.argv[0], &actions, &attributes, args.argv.data(), args.envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : moved)
        if (fd >= 0) ::close(fd);
    if (rc != 0) {
        std::fprintf(stderr, "launch: cannot start %s: %s\n", args.argv[0], std::strerror(rc));
        return std::nullopt;
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<pid_t> ProcessLauncher::launch(const ProcessLaunch& launch, ExitHandler onExit) {
    auto pid = spawn(launch, -1);
    if (!pid) return std::nullopt;
    // A program may run for as long as the user keeps it; wait for it aside.
    std::thread([pid = *pid, onExit = std::move(onExit)] {
        const int status = waitFor(pid);
        if (onExit) onExit(status);
    }).detach();
    return pid;
}

std::optional<std::string> ProcessLauncher::output(const ProcessLaunch& launch) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    auto pid = spawn(launch, fds[1]);
    ::close(fds[1]);
    std::string out;
    if (pid) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fds[0]);
    if (!pid || waitFor(*pid) != 0) return std::nullopt;
    return out;
}

}  // namespace sys
