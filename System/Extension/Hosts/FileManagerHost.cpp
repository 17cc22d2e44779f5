#include "System/Extension/Hosts/FileManagerHost.h"

#include <cstdlib>
#include <string_view>

#include "System/Foundation/FileManager.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

bool isFolder(const std::string& path) {
    bool folder = false;
    return FileManager::defaultManager().fileExists(path, &folder) && folder;
}

bool onPath(const std::string& program) {
    const char* value = std::getenv("PATH");
    std::string_view list = value ? value : "";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string folder(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (folder.empty() || folder.front() != '/') continue;
        const std::string candidate = folder + "/" + program;
        if (!isFolder(candidate) && FileManager::defaultManager().isExecutableFile(candidate)) return true;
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
