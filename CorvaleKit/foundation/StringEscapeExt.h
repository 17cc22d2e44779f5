#pragma once

#include <string>
#include <string_view>

#include "CorvaleKit/foundation/EscapeTable.h"

// Escaping texts for C-like string literals, CSV fields and XML text by fixed tables.
namespace corvale {

// Backslash escapes: backslash, NUL, tab, LF, CR, double quote, and the apostrophe as two
// backslashes and the apostrophe.
const EscapeTable& escapeSequences();
// The same, but the apostrophe as one backslash and the apostrophe.
const EscapeTable& escapeSequences1();
// A double quote doubled; the caller adds the enclosing quotes.
const EscapeTable& escapeSequencesCsv();
// "&", double quote and "<" as entities; ">" and the apostrophe stay.
const EscapeTable& escapeSequencesXML();

std::string escapeChars(std::string_view text);
std::string escapeChars1(std::string_view text);
std::string escapeCharsCsv(std::string_view text);
std::string escapeCharsXML(std::string_view text);
// Backslashes doubled, then each double quote escaped with a backslash, for a quoted file
// name on an FFmpeg command line.
std::string escapeFFmpegFileName(std::string_view text);

}  // namespace corvale
