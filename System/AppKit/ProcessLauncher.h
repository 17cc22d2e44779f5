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
};

// Starts programs for the workspace. The child's standard input is /dev/null (it reads
// nothing from us); it is reaped on a thread of its own, which reports its exit status.
class ProcessLauncher {
public:
    using ExitHandler = std::function<void(int status)>;  // exit status; -1 when killed

    // The child's process id, or nullopt (with one line on standard error) when it could not
    // be started.
    static std::optional<pid_t> launch(const ProcessLaunch& launch, ExitHandler onExit = {});
};

}  // namespace sys
