/*
 * Entry point of the quick-actions tool: it passes the arguments after the program name, and the
 * plug-ins folder of the application installed beside the binary, to runQuickActionsTool.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "System/Extension/Hosts/Tools/QuickActionsTool.h"

// The application installed beside the tool: <prefix>/bin/.. /lib/lumeno/Lumeno.app.
std::string installedPlugIns() {
    std::string self(4096, '\0');
    const auto length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    // An unreadable link gives an empty default folder.
    if (length <= 0) return "";
    self.resize(static_cast<std::size_t>(length));
    const auto bin = self.substr(0, self.rfind('/'));
    return bin.substr(0, bin.rfind('/')) + "/lib/lumeno/Lumeno.app/Contents/PlugIns";
}

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return sys::tools::runQuickActionsTool(arguments, installedPlugIns(), std::cout, std::cerr);
}
