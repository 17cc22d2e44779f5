#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "System/Foundation/AttributedString.h"
#include "System/Foundation/URL.h"

// The kit's text helpers. Texts are UTF-8; every length, count and limit is a count of
// user-perceived characters (a letter with its accents, an emoji with its modifiers, a CR LF
// pair), and every replacement is literal and case-sensitive unless a function says otherwise.
namespace corvale {

// Where truncated() puts its leader.
enum class TruncationPosition { head, middle, tail };

// "0" repeated until the text is `length` characters long; a longer text stays as it is.
std::string leftPadZeros(std::string_view text, std::int64_t length);

// Texts of `limit` characters or fewer come back unchanged. Otherwise head: leader + the last
// `limit` characters; tail: the first `limit` + leader; middle: exactly `limit` characters, the
// leader counted, with the odd character going to the front half. A negative limit acts as 0;
// a middle cut whose leader is longer than the limit gives the leader cut to the limit.
std::string truncated(std::string_view text, std::int64_t limit, TruncationPosition position,
                      std::string_view leader);

// The first (length - trailer length) characters + the trailer, when that leaves at least one
// character and the text is longer than `length`; otherwise the text unchanged.
std::string trunc(std::string_view text, std::int64_t length, std::string_view trailing);

// Punctuation (Unicode category P), backticks, "=", CR and LF removed, then cut to
// `maxLength` characters (a negative maximum acts as 0).
std::string cutContentToFileName(std::string_view text, std::int64_t maxLength);

// White space and line breaks trimmed from both ends.
std::string trimWhitespacesAndNewlines(std::string_view text);
// Leading white-space characters (line breaks included) dropped.
std::string trimmingLeadingSpaces(std::string_view text);
// Every CR LF, then LF, then CR replaced by one blank.
std::string removeAllNewLines(std::string_view text);
// One final "/" removed.
std::string dropLastSlash(std::string_view text);
// One final "\n" removed; a final CR LF pair stays.
std::string dropLastNewLine(std::string_view text);
// Line breaks + 1 (a CR LF pair counts as two breaks); the empty text has one line.
std::int64_t numberOfLines(std::string_view text);
// Non-overlapping literal occurrences of `string`; an empty `string` occurs 0 times.
std::int64_t numberOfOccurrencesOf(std::string_view text, std::string_view string);

std::string firstUppercased(std::string_view text);
std::string firstCapitalized(std::string_view text);

// Path texts: the last component without its extension, the extension ("" when none), and the
// text with its extension removed.
std::string fileName(std::string_view text);
std::string fileExtension(std::string_view text);
std::string deleteFileExt(std::string_view text);

std::optional<sys::URL> toURL(std::string_view text);
// Percent-encodes what the URL query does not allow; the text unchanged when it is not UTF-8.
std::string encodeUrl(std::string_view text);
// Percent escapes decoded; the text unchanged when an escape is malformed or decodes to
// something that is not UTF-8.
std::string decodeUrl(std::string_view text);
// "https://www.", "https://", "http://", "HTTPS://" and "HTTP://" removed wherever they stand.
std::string deleteHttpsScheme(std::string_view text);
// The user's home folder written as "~" wherever the text names it as a whole path prefix.
std::string cutUserHomePath(std::string_view text);
// Opens the text as a URL with the desktop's handler; a text that is no URL does nothing.
void openAsURL(std::string_view text);

// Standard base64 of the UTF-8 bytes, padded, on one line.
std::string toBase64(std::string_view text);
// Strict base64 (no line breaks, no stray characters) decoded and read as UTF-8; nullopt when
// either step fails.
std::optional<std::string> fromBase64(std::string_view text);
// The JSON value the text holds (object, array, string, number, bool or null); nullopt when
// it is not JSON.
std::optional<nlohmann::json> toJSON(std::string_view text);

// The first literal occurrence of `of` replaced by `with`.
std::string replaceFirst(std::string_view text, std::string_view of, std::string_view with);
// A NUL-terminated UTF-8 copy; its c_str() lives as long as the returned string.
std::string cstring(std::string_view text);
// A hash of the text that stays the same from run to run; equal texts, equal ids.
std::int64_t id(std::string_view text);

// Appends the text's bytes to the file at the end, or creates the file with them when it does
// not exist. Throws sys::Error when the file can be neither opened nor created, or when the
// write fails.
void appendToURL(std::string_view text, const sys::URL& fileURL);
// The text and then "\n", appended.
void appendLineToURL(std::string_view text, const sys::URL& fileURL);
// "\n" and then the text, appended.
void appendPreLineToURL(std::string_view text, const sys::URL& fileURL);
// Replaces the file's contents with the text (written in place, not atomically). Throws
// sys::Error.
void writeToURL(std::string_view text, const sys::URL& fileURL);

// Sentences, in order, each with the blanks that follow it.
std::vector<std::string> sysGetLanguageSentence(std::string_view text);
// Word-level tokens in order: words, runs of blanks and punctuation marks, so that the tokens
// joined give the text back.
std::vector<std::string> sysGetLanguageWords(std::string_view text);
// Every match of the ICU regular expression, in order; an invalid expression prints
// "invalid regex: " and the reason, and gives no matches.
std::vector<std::string> matches(std::string_view text, std::string_view regex);
// The text read as markdown; when it cannot be read, a plain text "Error parsing markdown: "
// followed by the reason.
sys::AttributedString markdownToAttributed(std::string_view text);
// Every line break made a markdown hard break (two blanks before it); applying it twice
// changes nothing more.
std::string fixMarkdownNewLines(std::string_view text);

}  // namespace corvale
