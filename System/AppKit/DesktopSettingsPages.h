#pragma once

#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/SettingsPageHandler.h"

namespace sys {

// The desktop's own settings application, at the page nearest to a settings address: GNOME
// Settings, KDE System Settings, Xfce's Settings Manager, Cinnamon's System Settings or MATE's
// Control Center; the one of the session's desktop (XDG_CURRENT_DESKTOP) where it is
// installed, else the first of them that is. With none installed, an alert tells the person
// which settings to look for, instead of nothing happening.
class DesktopSettingsPages : public SettingsPageHandler {
public:
    bool openSettings(const URL& address) override;

    // What opening `address` starts: the program found on PATH and its arguments; nullopt when
    // no settings application is installed.
    static std::optional<std::vector<std::string>> command(const URL& address);
    // The settings the address stands for, as a person would look for them ("Privacy:
    // Camera"); for the alert.
    static std::string pageName(const URL& address);
};

}  // namespace sys
