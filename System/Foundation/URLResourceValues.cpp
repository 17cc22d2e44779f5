/*
 * Fills the cloud-drive resource values asked of a file URL from the state UbiquitousStore reports
 * for its path, and leaves keys that were not requested absent.
 */
#include "System/Foundation/URLResourceValues.h"

#include <sys/stat.h>

#include <cerrno>

#include "System/Foundation/FileSupport.h"

namespace sys {

URLResourceValues resourceValues(const URL& url, const std::set<URLResourceKey>& keys) {
    if (!url.isFileURL())
        throw Error::withDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                     "Resource values are read of files only: " + url.absoluteString());
    URLResourceValues values;
    auto state = UbiquitousStore::shared().itemState(url.path());
    // With no drive state, lstat only proves the item exists without following a final symbolic
    // link, and the values come back empty; a missing item throws with errno's error.
    if (!state) {
        // Outside the drive the file itself must be there for its values to be read.
        struct stat st {};
        if (::lstat(url.path().c_str(), &st) != 0) throw fileError(errno, url.path(), FileOperation::read);
        return values;
    }
    if (keys.contains(URLResourceKey::ubiquitousItemDownloadingStatusKey))
        values.ubiquitousItemDownloadingStatus = state->downloadingStatus;
    if (keys.contains(URLResourceKey::ubiquitousItemDownloadingErrorKey))
        values.ubiquitousItemDownloadingError = state->downloadingError;
    return values;
}

}  // namespace sys
