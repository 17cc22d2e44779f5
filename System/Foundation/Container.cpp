/*
 * Finds and prepares a per-identifier data folder under the XDG data home, and chooses the home
 * and temporary folders. containerDataPath checks the identifier and builds the path.
 * containerDataURL also creates the folder and its standard subfolders when stat finds nothing
 * there. NSHomeDirectory falls back to the real home when the main bundle has no identifier or its
 * identifier is rejected.
 */
#include "System/Foundation/Container.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

// Null, which getenv returns for an unset variable, counts as not absolute.
bool isAbsolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

std::string containerDataPath(std::string_view bundleIdentifier) {
    std::string id(bundleIdentifier);
    // These checks keep the identifier a single path component: ".." or a slash would place the
    // container outside Containers, and an embedded NUL would cut the path short at c_str().
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos ||
        id.find('\0') != std::string::npos) {
        throw Error(NSCocoaErrorDomain, NSFileWriteInvalidFileNameError,
                    {{NSLocalizedDescriptionKey,
                      "\u201c" + id + "\u201d is not a valid bundle identifier for a container."}});
    }
    return xdgDataHome() + "/Containers/" + id + "/Data";
}

URL containerDataURL(std::string_view bundleIdentifier) {
    const std::string data = containerDataPath(bundleIdentifier);
    struct stat st {};
    // Any stat failure, not only a missing folder, leads to the creation attempt.
    if (::stat(data.c_str(), &st) != 0) {
        // A new container gets the folders an application finds in one. One that cannot be
        // made is reported by whoever writes into it.
        auto make = [](const std::string& folder) {
            try {
                makeFolders(folder, 0700);
                return true;
            } catch (const Error&) {
                return false;
            }
        };
        // Subfolders are tried only when the data folder itself could be made, and each of their
        // failures is ignored.
        if (make(data)) {
            for (const char* sub : {"/Documents", "/Library/Preferences", "/Library/Caches",
                                    "/Library/Application Support", "/tmp"})
                make(data + sub);
        }
    }
    return URL::fileURLWithPath(data, true);
}

std::string NSHomeDirectory() {
    auto id = Bundle::main().bundleIdentifier();
    if (!id || id->empty()) return realHomeDirectory();
    try {
        return containerDataURL(*id).path();
    } catch (const Error& e) {
        // The warning is printed at most once per process however often the lookup fails; later
        // failures fall back silently.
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
    // dir is never empty here because an absolute value starts with '/', so back() is valid;
    // "/var/tmp" becomes "/var/tmp/".
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace sys
