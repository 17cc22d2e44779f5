/*
 * Implements the two URL-array helpers that need URL parsing or the file system. Names keep the
 * input order, and the folder test stops at the first URL whose path is an existing directory.
 */
#include "CorvaleKit/foundation/ArrayExt.h"

#include "System/Foundation/FileManager.h"

namespace corvale {

std::vector<std::string> filenames(const std::vector<sys::URL>& urls) {
    std::vector<std::string> names;
    names.reserve(urls.size());
    for (const auto& url : urls) names.push_back(url.lastPathComponent());
    return names;
}

bool isHasFolder(const std::vector<sys::URL>& urls) {
    const auto& files = sys::FileManager::defaultManager();
    return std::any_of(urls.begin(), urls.end(), [&](const sys::URL& url) {
        bool folder = false;
        // fileExists is tested first, so a path that does not exist counts as no folder whatever
        // the flag holds.
        return files.fileExists(url.path(), &folder) && folder;
    });
}

}  // namespace corvale
