#pragma once

#include <optional>

#include "System/Foundation/URL.h"

namespace corvale {

// URL operations that report through the kit's dialogs.

// Access to the file again: the URL itself inside the application's container, else the
// URL the bookmark store keeps for it. Neither: nullopt at once, and an alert naming the URL
// ("Can't access the file" and the URL's text) follows from the main queue.
std::optional<sys::URL> bookmarkRestore(const sys::URL& url);

}  // namespace corvale
