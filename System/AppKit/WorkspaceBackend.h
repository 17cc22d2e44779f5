#pragma once

#include <string>

#include "System/Foundation/URL.h"

namespace sys {

// The seam between NSWorkspace and whatever hands a URL to the desktop. The URL has passed
// NSWorkspace's checks: it is absolute and its text cannot be taken for an option.
class WorkspaceBackend {
public:
    virtual ~WorkspaceBackend() = default;

    // True when the request was handed over; false, with one line on standard error, when it
    // could not be.
    virtual bool open(const URL& url) = 0;
};

}  // namespace sys
