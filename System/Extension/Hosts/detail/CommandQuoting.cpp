/*
 * Turns texts into forms that file-manager configuration files accept: a single shell word, an
 * Exec-line argument, an escaped key-file value or a one-line label. Program paths holding a "%"
 * are refused.
 */
#include "System/Extension/Hosts/detail/CommandQuoting.h"

#include "System/Extension/Hosts/QuickActionTexts.h"
#include "System/Foundation/Error.h"

namespace sys::detail {

std::string shellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        // Each quote closes the quoted run, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::string keyFileEscaped(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string execQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        // a$b becomes "a\$b" at the Exec level, and the key-file step then doubles that backslash
        // to "a\\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return keyFileEscaped(quoted);
}

const std::string& withoutPlaceholders(const std::string& program) {
    // Any "%" rejects the path, a doubled one included.
    if (program.find('%') != std::string::npos) {
        throw QuickActionTexts::error(NSFileWriteInvalidFileNameError, "quickActionsPercentInPath",
                                      "The quick action's program \"%@\" has a \"%\" in its path, which the file "
                                      "manager would take for a placeholder; move the application to a folder without one.",
                                      {program});
    }
    return program;
}

std::string plainLabel(std::string_view text) {
    std::string label;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Works byte by byte, so UTF-8 sequences pass through unchanged, since all their bytes are
        // 0x80 or above.
        label += (c == '/' || byte < 0x20 || byte == 0x7f) ? ' ' : c;
    }
    return label;
}

}  // namespace sys::detail
