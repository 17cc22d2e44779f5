#pragma once

#include <string>
#include <string_view>

namespace sys::detail {

// `text` as one word of a POSIX shell: in single quotes, each ' written as '\''. Nothing in it
// is expanded; blanks and newlines stay part of the word.
std::string shellQuoted(std::string_view text);

// `text` as one argument of an Exec line of a desktop entry or a key file: in double quotes
// with " ` $ \ escaped, then the key file's own escapes (\\ \n \t \r) on top, as the
// desktop-entry rules order them. The same text comes back through any reader that follows
// them (GLib's key files, KDE's desktop files).
std::string execQuoted(std::string_view text);

// `program` for a command line in which file managers expand "%" codes. Throws sys::Error for
// a path holding a "%": how each of them reads a literal one differs, so none is written.
const std::string& withoutPlaceholders(const std::string& program);

// A value of a key file (not an Exec line): the key file's escapes only.
std::string keyFileEscaped(std::string_view text);

// A label fit for a file name and a one-line value: "/" and control characters become blanks.
std::string plainLabel(std::string_view text);

}  // namespace sys::detail
