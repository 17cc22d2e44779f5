/*
 * Runs a program through posix_spawn with no shell. The parent drains its standard output from a
 * pipe until end of file. Its standard error goes to a temporary file, which is read back after
 * the child exits and then unlinked.
 */
#include "tests/support/RunProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace corvale::test {

namespace {

std::string readAll(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is retried. End of file or any other error stops the loop,
        // and what already arrived is kept.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

ProcessRun runProcess(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Standard error goes to a file: reading two pipes in turn could stall on a full one.
    char errPath[] = "/tmp/corvale-run-err-XXXXXX";
    int errFd = mkstemp(errPath);
    int out[2];
    // The ProcessRun returned here keeps status -1 and empty texts.
    if (errFd < 0 || pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    ProcessRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        // The parent's write end must close, or readAll would never see end of file while the
        // parent still holds it.
        close(out[1]);
        run.out = readAll(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // For example, exit(3) gives 3, while death by any signal gives 128.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    } else {
        close(out[1]);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[0]);
    // The child shared this descriptor, so its offset sits at the end of what was written.
    lseek(errFd, 0, SEEK_SET);
    run.err = readAll(errFd);
    close(errFd);
    unlink(errPath);
    return run;
}

}  // namespace corvale::test
