#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// An installed application as the desktop describes it: the "[Desktop Entry]" group of a
// .desktop file (freedesktop desktop-entry rules). Values are kept with their escapes
// (\s, \n, \t, \r, \\) resolved. Value type.
class DesktopEntry {
public:
    // The entry of an application (Type=Application with an Exec line) in `text`; nullopt for
    // anything else. `fileID` is its desktop file ID ("org.example.App.desktop").
    static std::optional<DesktopEntry> parse(std::string_view text, std::string path, std::string fileID);
    // The same, read from a file (at most 1 MiB); nullopt when it cannot be read.
    static std::optional<DesktopEntry> read(const std::string& path, std::string fileID);

    const std::string& path() const { return path_; }
    const std::string& fileID() const { return fileID_; }
    // The file ID without ".desktop": by convention the application's reverse-DNS name,
    // which is what stands for a bundle identifier here.
    std::string identifier() const;
    // A key of the group, e.g. "Name", "Name[de]", "Icon"; nullopt when absent.
    std::optional<std::string> value(const std::string& key) const;
    // Name and every Name[locale].
    std::vector<std::string> names() const;
    // Hidden=true: the entry is deleted, and hides entries of the same ID further down.
    bool isHidden() const;

    // The program and its arguments as Exec gives them, with the field codes worked out:
    // `arguments` go where the first file or URL code (%f %F %u %U) stands, else at the end;
    // %i gives "--icon" and the icon, %c the name, %k the entry's path, %% a "%"; the other
    // codes are dropped. nullopt when Exec is malformed (an open quote) or starts with a code.
    std::optional<std::vector<std::string>> commandLine(const std::vector<std::string>& arguments) const;

private:
    std::string path_;
    std::string fileID_;
    std::map<std::string, std::string> values_;
};

}  // namespace sys
