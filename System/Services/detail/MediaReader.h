#pragma once

#include <utility>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Services/CMTime.h"
#include "System/Services/detail/MediaDuration.h"

namespace sys::detail {

// The length of the media at `url` read through the media module's entry; a null entry (no
// module) answers as a file that is no media this system can read.
std::pair<CMTime, ErrorPtr> readMediaDuration(const URL& url, MediaDurationEntry entry);

}  // namespace sys::detail
