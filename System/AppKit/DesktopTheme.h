#pragma once

#include <optional>
#include <string>

namespace sys {

// What the user's desktop settings files say about its look, for when no desktop service
// answers: the GTK theme (GTK_THEME, then gtk-4.0 and gtk-3.0 settings.ini in the config
// folder) and KDE's kdeglobals.
class DesktopTheme {
public:
    // The theme's name: GTK_THEME ("Adwaita:dark"), gtk-theme-name, else KDE's ColorScheme.
    static std::optional<std::string> themeName();
    // Dark when GTK is asked to prefer dark themes or the theme's name holds "dark" (in any
    // case); light for any other name; nullopt when nothing says.
    static std::optional<bool> prefersDark();
    // gtk-icon-theme-name, else KDE's icon theme.
    static std::optional<std::string> iconThemeName();
};

}  // namespace sys
