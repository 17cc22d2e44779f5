#pragma once

#include <cstdint>
#include <string>

#include "System/Foundation/Bundle.h"

namespace sys {

// Puts an unpacked update in the place of the running bundle. The new bundle is unpacked
// into a staging folder beside the old one (the same file system, so a rename moves it),
// checked, and swapped in with one atomic exchange of names: at every moment the bundle's
// path holds the old bundle or the new one whole, so a crash midway leaves an application
// that starts.
class SUInstaller {
public:
    // Far beyond any application's; a larger one is refused unread.
    static constexpr std::uint64_t maximumInfoPlistSize = 1024 * 1024;

    // Removes the staging folders an install cut short left beside the bundle at
    // `bundlePath`; when such an install had moved the bundle aside and not yet put the new
    // one in its place, the old bundle goes back first.
    static void removeStaleStagingFolders(const std::string& bundlePath);

    // A new, empty staging folder beside the bundle at `bundlePath` (".<name>.update-XXXXXX",
    // readable by its owner only). Throws sys::Error (SUSparkleErrorDomain,
    // SUTemporaryDirectoryError) when the folder holding the bundle takes no new entry.
    static std::string makeStagingFolder(const std::string& bundlePath);

    // The bundle the archive brought: the folder named like the host's, else the only
    // "*.app" folder at the top of `stagingFolder`. Throws sys::Error (SUValidationError)
    // when there is none.
    static std::string findBundle(const std::string& stagingFolder, const std::string& hostBundlePath);

    // Throws sys::Error (SUSparkleErrorDomain, SUValidationError) unless the bundle at
    // `candidatePath` has an Info.plist of a sane size, the host's "CFBundleIdentifier", a
    // "CFBundleVersion" newer than the host's, an update key ("SUPublicEDKey") when the host
    // has one, and an executable program.
    static void validate(const Bundle& host, const std::string& candidatePath);

    // Exchanges the two folders' names, so `hostPath` holds the new bundle and
    // `candidatePath` the old one. Where the file system cannot exchange names, the old
    // bundle is moved aside first and put back when the new one cannot follow, both by a
    // child process that outlives a crash of this one. Throws
    // sys::Error (SUSparkleErrorDomain, SUFileCopyFailure) with the old bundle in place.
    static void swap(const std::string& hostPath, const std::string& candidatePath);
};

}  // namespace sys
