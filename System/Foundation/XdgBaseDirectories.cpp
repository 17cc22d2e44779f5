/*
 * Works out the user's XDG base folders from the environment, falling back to folders under the
 * home directory. Each result passes through withoutTrailingSlash, and dataSearchPath puts
 * dataHome first and then adds the system folders in list order, skipping repeats.
 */
#include "System/Foundation/XdgBaseDirectories.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "System/Foundation/Container.h"

namespace sys {

namespace {

std::string fromVariable(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // Only an absolute value counts; an unset, empty or relative one takes the fallback under the
    // home directory.
    if (value && value[0] == '/') return value;
    return realHomeDirectory() + "/" + fallback;
}

// The loop stops at one character, so "/" stays "/" while "/usr/share//" becomes "/usr/share".
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string XdgBaseDirectories::dataHome() { return withoutTrailingSlash(fromVariable("XDG_DATA_HOME", ".local/share")); }

std::string XdgBaseDirectories::configHome() { return withoutTrailingSlash(fromVariable("XDG_CONFIG_HOME", ".config")); }

std::vector<std::string> XdgBaseDirectories::dataSearchPath() {
    std::vector<std::string> folders{dataHome()};
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::string_view list = value && *value ? value : "/usr/local/share/:/usr/share/";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const auto entry = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        // Empty and relative entries are dropped and repeats skipped: "/a/:/b::x:/a" gives
        // dataHome, /a, /b.
        if (entry.empty() || entry.front() != '/') continue;
        auto folder = withoutTrailingSlash(std::string(entry));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    return folders;
}

}  // namespace sys
