/*
 * Runs the pasteboard tool on the arguments after the program name and exits with its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "System/AppKit/Tools/PasteboardTool.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return sys::tools::runPasteboardTool(arguments, std::cout, std::cerr);
}
