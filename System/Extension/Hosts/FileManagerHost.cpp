#include "System/Extension/Hosts/FileManagerHost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        auto end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + program;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

FileManagerHost::FileManagerHost(std::string identifier, std::string displayName, std::vector<std::string> programs,
                                 std::vector<std::string> dataFolders)
    : identifier_(std::move(identifier)),
      displayName_(std::move(displayName)),
      programs_(std::move(programs)),
      dataFolders_(std::move(dataFolders)) {}

bool FileManagerHost::isPresent() const {
    for (const auto& program : programs_)
        if (onPath(program)) return true;
    // The user's own data folder does not count: our registrations live there.
    const auto own = xdgDataHome();
    for (const auto& base : xdgDataSearchPath()) {
        if (base == own) continue;
        for (const auto& folder : dataFolders_)
            if (isFolder(base + "/" + folder)) return true;
    }
    return false;
}

}  // namespace sys
