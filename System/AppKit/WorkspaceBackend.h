#pragma once

#include <string>

#include "System/AppKit/ProcessLauncher.h"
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
    // Starts an application's program; true when it started. By default it is started here,
    // directly (ProcessLauncher).
    virtual bool launchApplication(const ProcessLaunch& launch) {
        return ProcessLauncher::launch(launch).has_value();
    }
};

}  // namespace sys
