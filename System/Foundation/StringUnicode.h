#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/CharacterSet.h"

// The platform string's Unicode operations over UTF-8 text.
//
// A "character" is a user-perceived character: an extended grapheme cluster of Unicode's text
// segmentation rules, so "e" + U+0301, a flag, a family emoji joined by ZWJ and a CR-LF pair each
// count as one. Counts and indices that are negative act as 0 and those past the end as the
// end: out-of-range arguments clip, they never fail. Bytes that are not valid UTF-8 are read as
// U+FFFD (one per maximal ill-formed sequence) and never stop an operation.
//
// Views returned point into the argument's storage.
namespace sys {

bool isValidUTF8(std::string_view text);
bool isASCII(std::string_view text);

std::size_t characterCount(std::string_view text);
// Byte offset at which the character numbered `index` starts; text.size() past the end.
std::size_t characterOffset(std::string_view text, std::ptrdiff_t index);
// The character numbered `index`, nullopt when out of range.
std::optional<std::string_view> characterAt(std::string_view text, std::ptrdiff_t index);
std::vector<std::string_view> characters(std::string_view text);
// Hands each character to `body`, in order, until it returns false.
void enumerateCharacters(std::string_view text,
                         const std::function<bool(std::string_view character)>& body);

std::string_view prefix(std::string_view text, std::ptrdiff_t count);
std::string_view suffix(std::string_view text, std::ptrdiff_t count);
std::string_view dropFirst(std::string_view text, std::ptrdiff_t count);
std::string_view dropLast(std::string_view text, std::ptrdiff_t count);
// `length` characters starting at character `from`, clipped to the text.
std::string_view substring(std::string_view text, std::ptrdiff_t from, std::ptrdiff_t length);

// Locale-neutral full case mapping ("ß" upper-cases to "SS").
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// Word capitalisation: the first character of every run delimited by white space gets its
// title case, the rest of the run its lower case.
std::string capitalized(std::string_view text);

// The first scalar of a character has the Unicode White_Space property (line breaks included).
bool isWhitespace(std::string_view character);

// Both ends stripped of scalars in `set`.
std::string_view trimmingCharacters(std::string_view text, const CharacterSet& set);
// The parts between scalars of `separators`; n separators give n + 1 parts.
std::vector<std::string_view> components(std::string_view text, const CharacterSet& separators);

// Every occurrence of `target` replaced by `replacement`: literal, case-sensitive, left to
// right, in one pass. An empty target occurs nowhere.
std::string replacingOccurrences(std::string_view text, std::string_view target,
                                 std::string_view replacement);
// The same, appended to `out` (whose memory a caller may reuse from one call to the next).
void appendReplacingOccurrences(std::string& out, std::string_view text, std::string_view target,
                                std::string_view replacement);

// Every scalar outside `allowed` written as %XX escapes of its UTF-8 bytes; nullopt when the
// text is not valid UTF-8.
std::optional<std::string> addingPercentEncoding(std::string_view text,
                                                 const CharacterSet& allowed);
// %XX escapes decoded; nullopt for a malformed escape or a result that is not valid UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);

// A hash of the text that is the same in every run and on every machine (64-bit FNV-1a of the
// UTF-8 bytes), unlike std::hash, which may be seeded per process.
std::int64_t stringHash(std::string_view text);

}  // namespace sys
