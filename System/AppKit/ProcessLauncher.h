#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sys {

// One program to start.
struct ProcessLaunch {
    // The program (a path, or a name looked up in PATH) and its arguments, handed over as
    // they stand: no shell ever sees them.
    std::vector<std::string> arguments;
    // Variables set (or replaced) in the child's environment, which is ours otherwise.
    std::map<std::string, std::string> environment;
    // The child gets a session of its own, so it outlives us and our terminal.
    bool detached = false;
    // Standard output and error go to /dev/null: a helper that outlives us must not hold a
    // pipe our own caller reads to its end.
    bool silent = false;
    // Descriptors handed to the child as 3, 4, ... (a held lock goes on with it).
    std::vector<int> descriptors;
};

// Starts programs for the workspace. The child's standard input is /dev/null (it reads
// nothing from us); it is reaped on a thread of its own, which reports its exit status.
class ProcessLauncher {
public:
    using ExitHandler = std::function<void(int status)>;  // exit status; -1 when killed

    // The child's process id, or nullopt (with one line on standard error) when it could not
    // be started.
    static std::optional<pid_t> launch(const ProcessLaunch& launch, ExitHandler onExit = {});
    // Runs the program to its end and gives what it wrote to standard output; nullopt when it
    // could not be started or did not exit with 0. Its standard error stays ours.
    static std::optional<std::string> output(const ProcessLaunch& launch);
};

}  // namespace sys
