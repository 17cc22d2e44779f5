#pragma once

#include <string>
#include <vector>

namespace corvale::test {

struct ProcessRun {
    int status = -1;  // exit status; 128 when killed by a signal, -1 when it never started
    std::string out, err;
};

// Runs a program (argv[0] is its path) with the test's environment and no shell, and
// collects its standard output and standard error.
ProcessRun runProcess(std::vector<std::string> arguments);

}  // namespace corvale::test
