#pragma once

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
    // A new, empty staging folder beside the bundle at `bundlePath` (".<name>.update-XXXXXX",
    // readable by its owner only). Throws sys::Error (SUSparkleErrorDomain,
    // SUTemporaryDirectoryError) when the folder holding the bundle takes no new entry.
    static std::string makeStagingFolder(const std::string& bundlePath);

    // The bundle the archive brought: the folder named like the host's, else the only
    // "*.app" folder at the top of `stagingFolder`. Throws sys::Error (SUValidationError)
    // when there is none.
    static std::string findBundle(const std::string& stagingFolder, const std::string& hostBundlePath);

    // Throws sys::Error (SUSparkleErrorDomain, SUValidationError) unless the bundle at
    // `candidatePath` has the host's "CFBundleIdentifier", a "CFBundleVersion" newer than the
    // host's, and an executable program.
    static void validate(const Bundle& host, const std::string& candidatePath);

    // Exchanges the two folders' names, so `hostPath` holds the new bundle and
    // `candidatePath` the old one. Where the file system cannot exchange names, the old
    // bundle is moved aside first and put back when the new one cannot follow. Throws
    // sys::Error (SUSparkleErrorDomain, SUFileCopyFailure) with the old bundle in place.
    static void swap(const std::string& hostPath, const std::string& candidatePath);
};

}  // namespace sys
