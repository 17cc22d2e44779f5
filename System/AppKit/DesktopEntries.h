#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "System/AppKit/DesktopEntry.h"

namespace sys {

// The applications installed for the user: the desktop entries in the "applications"
// folder of each XDG data folder (xdgDataSearchPath), the first folder
// holding an ID winning. An entry marked Hidden removes the application.
class DesktopEntries {
public:
    // Every installed application, ordered by file ID.
    static std::vector<DesktopEntry> all();
    // The application whose identifier (file ID without ".desktop") is `identifier`, exactly
    // or else ignoring case.
    static std::optional<DesktopEntry> withIdentifier(std::string_view identifier);
    // The application called `name`, ignoring case: by its Name in any language, else by the
    // last part of its identifier ("Files" for "org.example.Files"), else by the file name
    // of its program.
    static std::optional<DesktopEntry> withName(std::string_view name);
    // The installed application whose entry is the file at `path` (the file that counts for
    // its ID); nullopt for any other .desktop file, which is never taken for an application.
    static std::optional<DesktopEntry> installedAt(const std::string& path);
};

}  // namespace sys
