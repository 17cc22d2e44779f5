/*
 * Starts the configured program with the URL's absolute string as its one argument, and does not
 * wait for the program to finish.
 */
#include "System/AppKit/XdgOpenWorkspace.h"

#include <cstdio>

#include "System/AppKit/ProcessLauncher.h"

namespace sys {

XdgOpenWorkspace::XdgOpenWorkspace(std::string program) : program_(std::move(program)) {}

bool XdgOpenWorkspace::open(const URL& url) {
    const std::string text = url.absoluteString();
    ProcessLaunch launch;
    launch.arguments = {program_, text};
    const auto pid = ProcessLauncher::launch(launch, [program = program_, text](int status) {
        if (status != 0)
            std::fprintf(stderr, "workspace: %s could not open %s (status %d)\n", program.c_str(), text.c_str(),
                         status);
    });
    // True once the child has started; a nonzero exit of the handler shows up only on standard
    // error.
    return pid.has_value();
}

}  // namespace sys
