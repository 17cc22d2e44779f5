#include "System/AppKit/XdgOpenWorkspace.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace sys {

XdgOpenWorkspace::XdgOpenWorkspace(std::string program) : program_(std::move(program)) {}

bool XdgOpenWorkspace::open(const URL& url) {
    const std::string text = url.absoluteString();
    std::vector<char*> argv{program_.data(), const_cast<char*>(text.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The handler reads nothing from us; it must not take our standard input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "workspace: cannot start %s to open %s: %s\n", program_.c_str(),
                     text.c_str(), std::strerror(rc));
        return false;
    }
    // A handler may run for as long as the application it opens; wait for it aside.
    std::thread([pid, program = program_, text] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "workspace: %s could not open %s (status %d)\n", program.c_str(),
                         text.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
    return true;
}

}  // namespace sys
