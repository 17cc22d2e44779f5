#include "System/Foundation/Container.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/Error.h"

namespace sys {

namespace {

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

// "$HOME/" and "$HOME" name the same folder; paths built on it must not differ.
std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Creates each missing folder of an absolute path, owner-only; existing ones are left as
// they are. False (errno set) when one cannot be made.
bool makeFolders(const std::string& path, mode_t mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    std::size_t pos = 1;
    for (;;) {
        pos = path.find('/', pos);
        std::string prefix = path.substr(0, pos);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) break;
        ++pos;
    }
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The base-directory rules say a relative value is to be ignored.
    if (isAbsolute(xdg)) return trimmed(xdg);
    return realHomeDirectory() + "/.local/share";
}

}  // namespace

URL containerDataURL(std::string_view bundleIdentifier) {
    std::string id(bundleIdentifier);
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos ||
        id.find('\0') != std::string::npos) {
        throw Error(NSCocoaErrorDomain, NSFileWriteInvalidFileNameError,
                    {{NSLocalizedDescriptionKey,
                      "\u201c" + id + "\u201d is not a valid bundle identifier for a container."}});
    }
    std::string data = dataHome() + "/Containers/" + id + "/Data";
    struct stat st {};
    if (::stat(data.c_str(), &st) != 0) {
        // A new container gets the folders an application finds in one.
        if (makeFolders(data, 0700)) {
            for (const char* sub : {"/Documents", "/Library", "/Library/Preferences",
                                    "/Library/Caches", "/Library/Application Support", "/tmp"})
                ::mkdir((data + sub).c_str(), 0700);
        }
    }
    return URL::fileURLWithPath(data, true);
}

std::string realHomeDirectory() {
    const char* home = std::getenv("HOME");
    if (isAbsolute(home)) return trimmed(home);
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        isAbsolute(result->pw_dir))
        return trimmed(result->pw_dir);
    return "/";
}

std::string NSHomeDirectory() {
    auto id = Bundle::main().bundleIdentifier();
    if (!id || id->empty()) return realHomeDirectory();
    try {
        return containerDataURL(*id).path();
    } catch (const Error& e) {
        static std::once_flag once;
        std::call_once(once, [&] {
            std::fprintf(stderr, "Container: %s Using the home folder instead.\n",
                         e.localizedDescription().c_str());
        });
        return realHomeDirectory();
    }
}

std::string NSTemporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = isAbsolute(tmp) ? tmp : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace sys
