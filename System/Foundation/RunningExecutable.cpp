/*
 * Finds the running executable through the /proc/self/exe link, and derives bundle file locations
 * from its folder.
 */
#include "System/Foundation/RunningExecutable.h"

#include <unistd.h>

namespace sys {

std::string runningExecutablePath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink does not terminate the text. A result that fills the whole buffer may be cut short,
    // so it counts as unreadable.
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::string runningExecutableFolder() {
    const std::string path = runningExecutablePath();
    const auto slash = path.rfind('/');
    // "/opt/app/bin/tool" gives "/opt/app/bin"; a path without a slash gives an empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> bundledFileCandidates(const std::string& subfolder, const std::string& name) {
    const std::string folder = runningExecutableFolder();
    if (folder.empty()) return {};
    return {folder + "/../" + subfolder + "/" + name,
            folder + "/../../../../" + subfolder + "/" + name,
            folder + "/../lib/lumeno/Lumeno.app/Contents/" + subfolder + "/" + name};
}

}  // namespace sys
