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

std::optional<pid_t> ProcessLauncher::launch(const ProcessLaunch& launch, ExitHandler onExit) {
    if (launch.arguments.empty() || launch.arguments.front().empty()) {
        std::fprintf(stderr, "launch: no program to start\n");
        return std::nullopt;
    }
    std::vector<char*> argv;
    for (const auto& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const auto name = entry.substr(0, entry.find('='));
        if (!launch.environment.count(name)) variables.push_back(entry);
    }
    for (const auto& [name, value] : launch.environment) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (launch.detached) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "launch: cannot start %s: %s\n", argv[0], std::strerror(rc));
        return std::nullopt;
    }
    // A program may run for as long as the user keeps it; wait for it aside.
    std::thread([pid, onExit = std::move(onExit)] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (onExit) onExit(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
    return pid;
}

}  // namespace sys
