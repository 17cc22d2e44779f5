#pragma once

#include <optional>
#include <set>
#include <string>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/UbiquitousStore.h"

namespace sys {

enum class URLResourceKey {
    ubiquitousItemDownloadingStatusKey,
    ubiquitousItemDownloadingErrorKey,
};

// The resource values asked for; a value that does not apply (a file outside the cloud
// drive) is absent.
struct URLResourceValues {
    std::optional<std::string> ubiquitousItemDownloadingStatus;
    ErrorPtr ubiquitousItemDownloadingError;
};

// url.resourceValues(forKeys:). Throws sys::Error for a URL that is not a file URL, or whose
// item does not exist.
URLResourceValues resourceValues(const URL& url, const std::set<URLResourceKey>& keys);

}  // namespace sys
