#pragma once

#include "System/Foundation/URL.h"

namespace sys {

// Opens a page of the system settings. The workspace hands it the platform's settings
// addresses ("x-apple.systempreferences:" links and the file URLs of preference panes),
// which no desktop program here understands.
class SettingsPageHandler {
public:
    virtual ~SettingsPageHandler() = default;

    // True when a page was shown for the address.
    virtual bool openSettings(const URL& address) = 0;
};

}  // namespace sys
