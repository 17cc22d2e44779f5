/*
 * Decides whether a file manager is installed: first by looking for any of its programs on PATH,
 * then by looking for its data folder under each system data folder other than the user's own.
 */
#include "System/Extension/Hosts/FileManagerHost.h"

#include <cstdlib>
#include <string_view>

#include "System/Foundation/FileManager.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

// True only when the path exists and is a directory; a plain file with that name does not count.
bool isFolder(const std::string& path) {
    bool folder = false;
    return FileManager::defaultManager().fileExists(path, &folder) && folder;
}

}  // namespace

FileManagerHost::FileManagerHost(std::string identifier, std::string displayName, std::vector<std::string> programs,
                                 std::vector<std::string> dataFolders)
    : identifier_(std::move(identifier)),
      displayName_(std::move(displayName)),
      programs_(std::move(programs)),
      dataFolders_(std::move(dataFolders)) {}

bool FileManagerHost::isPresent() const {
    // The first program found on PATH settles the answer, so the folder scan below runs only when
    // none is found.
    for (const auto& program : programs_)
        if (executableOnPath(program)) return true;
    // The user's own data folder does not count: our registrations live there.
    const auto own = xdgDataHome();
    // Each base is joined with each data folder name, e.g. "/usr/share" and "nemo" give
    // "/usr/share/nemo".
    for (const auto& base : xdgDataSearchPath()) {
        if (base == own) continue;
        for (const auto& folder : dataFolders_)
            if (isFolder(base + "/" + folder)) return true;
    }
    return false;
}

}  // namespace sys
