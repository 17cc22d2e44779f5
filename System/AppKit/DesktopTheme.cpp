/*
 * Reads the user's look from settings files. iniValue scans an ini-style file for a key within one
 * group; gtkSetting asks gtk-4.0's settings.ini before gtk-3.0's under xdgConfigHome, and
 * kdeSetting reads kdeglobals. The public methods combine these with the environment first, then
 * GTK, then KDE.
 */
#include "System/AppKit/DesktopTheme.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

// The value of `key` in `group` of an ini-style file; nullopt when absent or empty.
std::optional<std::string> iniValue(const std::string& file, const std::string& group, const std::string& key) {
    // A file that cannot be opened fails the first getline and yields nullopt.
    std::ifstream in(file);
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            current = line;
            continue;
        }
        // The header is compared as the whole line, so "[Settings] " with a trailing blank does
        // not open the group.
        if (current != "[" + group + "]") continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        auto name = line.substr(0, equals);
        auto value = line.substr(equals + 1);
        auto trim = [](std::string& s) {
            s.erase(0, s.find_first_not_of(" \t"));
            // An all-blank string is cleared by the first erase, and find_last_not_of then gives
            // npos + 1, which is 0, so the second erase does nothing.
            s.erase(s.find_last_not_of(" \t") + 1);
        };
        trim(name);
        trim(value);
        // An empty value is skipped and the scan goes on, so a later line with the same key can
        // still give a value.
        if (name == key && !value.empty()) return value;
    }
    return std::nullopt;
}

std::optional<std::string> gtkSetting(const std::string& key) {
    const auto config = xdgConfigHome();
    for (const char* folder : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"})
        if (auto value = iniValue(config + folder, "Settings", key)) return value;
    return std::nullopt;
}

std::optional<std::string> kdeSetting(const std::string& group, const std::string& key) {
    return iniValue(xdgConfigHome() + "/kdeglobals", group, key);
}

// "Adwaita:dark" and "Darkly" hold "dark" in any letter case; "Breeze" does not.
bool holdsDark(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.find("dark") != std::string::npos;
}

}  // namespace

std::optional<std::string> DesktopTheme::themeName() {
    // A non-empty GTK_THEME wins over every settings file and is returned with any ":variant"
    // suffix.
    if (const char* gtk = std::getenv("GTK_THEME"); gtk && *gtk) return std::string(gtk);
    if (auto name = gtkSetting("gtk-theme-name")) return name;
    return kdeSetting("General", "ColorScheme");
}

std::optional<bool> DesktopTheme::prefersDark() {
    // A value of "0" or "false" does not force light; the theme's name still decides, so 0 with
    // "Adwaita-dark" gives dark.
    if (auto prefer = gtkSetting("gtk-application-prefer-dark-theme"); prefer && (*prefer == "1" || *prefer == "true"))
        return true;
    auto name = themeName();
    if (!name) return std::nullopt;
    return holdsDark(*name);
}

std::optional<std::string> DesktopTheme::iconThemeName() {
    if (auto name = gtkSetting("gtk-icon-theme-name")) return name;
    return kdeSetting("Icons", "Theme");
}

}  // namespace sys
