/*
 * Turns the bytes of a strings file into a key-to-text map and picks which localized tables to
 * read. Bytes go to the property-list reader when they look like a binary or XML plist; other
 * bytes are first decoded to UTF-8 by decode, which stops at the first encoding fault, and then
 * read by Parser, which keeps every entry before its first fault. load reads each file path once
 * and stores the result, null included, in a process-wide map guarded by cacheMutex().
 * localizedString searches those tables in an order built from the choices of preferredLanguages
 * and preferredLocalizations.
 */
#include "System/Foundation/StringsTable.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "System/Foundation/Data.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/PropertyList.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/UserDefaults.h"

namespace sys {

namespace {

// ---------------------------------------------------------------------------------------------
// Decoding: every encoding a strings file comes in becomes UTF-8 before it is parsed.

struct Decoded {
    std::string text;                 // UTF-8, up to the first fault
    std::optional<std::string> error;  // the fault, "line N: reason"
    std::size_t errorLine = 0;
};

// U8_APPEND_UNSAFE checks nothing, so callers must pass a scalar value; both callers reject lone
// surrogates and NUL before they get here.
void appendUTF8(std::string& out, char32_t c) {
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    out.append(bytes, static_cast<std::size_t>(length));
}

// The 1-based number of the line on which the text ends: "a\nb" gives 2.
std::size_t linesIn(std::string_view text) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// d.text holds only what decoded before the fault, so its last line is the line that holds the
// fault.
void fail(Decoded& d, const std::string& reason) {
    d.errorLine = linesIn(d.text);
    d.error = "line " + std::to_string(d.errorLine) + ": " + reason;
}

Decoded decodeUTF8(const unsigned char* p, std::size_t n) {
    Decoded d;
    // ICU's U8 macros index with int32_t, so a longer input cannot be walked.
    if (n > static_cast<std::size_t>(INT32_MAX)) {
        fail(d, "the file is too large for a strings table");
        return d;
    }
    d.text.reserve(n);
    const auto length = static_cast<std::int32_t>(n);
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, length, c);
        // U8_NEXT yields a negative value for an ill-formed sequence and 0 for a NUL byte; either
        // one ends decoding.
        if (c <= 0) {
            fail(d, c == 0 ? "unexpected NUL byte" : "invalid UTF-8 byte sequence");
            return d;
        }
        // The source bytes were just shown to be well-formed, so they are copied as they are
        // rather than encoded again.
        d.text.append(reinterpret_cast<const char*>(p + start), static_cast<std::size_t>(i - start));
    }
    return d;
}

Decoded decodeUTF16(const unsigned char* p, std::size_t n, bool bigEndian) {
    Decoded d;
    d.text.reserve(n / 2);
    // Joins two bytes into one unit in the given order: 0x00 0x41 is 0x0041 in big endian and
    // 0x4100 in little endian.
    auto unit = [&](std::size_t i) -> char16_t {
        return bigEndian ? static_cast<char16_t>((p[i] << 8) | p[i + 1])
                         : static_cast<char16_t>((p[i + 1] << 8) | p[i]);
    };
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const char16_t u = unit(i);
        char32_t c = u;
        // i + 3 < n makes sure both bytes of the next unit exist; the extra i += 2 together with
        // the loop step skips both halves of the pair.
        if (U16_IS_LEAD(u) && i + 3 < n && U16_IS_TRAIL(unit(i + 2))) {
            c = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(u, unit(i + 2)));
            i += 2;
        } else if (U16_IS_SURROGATE(u)) {
            fail(d, "unpaired UTF-16 surrogate");
            return d;
        } else if (u == 0) {
            fail(d, "unexpected NUL character");
            return d;
        }
        appendUTF8(d.text, c);
    }
    // All full units have been decoded by now, so i < n means one byte is left over, which happens
    // only when n is odd.
    if (i < n) fail(d, "truncated UTF-16 text (odd number of bytes)");
    return d;
}

Decoded decode(const unsigned char* p, std::size_t n) {
    // A byte-order mark is stripped before decoding, so it never shows up in the text.
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return decodeUTF8(p + 3, n - 3);
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return decodeUTF16(p + 2, n - 2, false);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return decodeUTF16(p + 2, n - 2, true);
    // UTF-16 without a mark: a text file starts with a character of the Latin range, so one
    // of its first two bytes is zero, which UTF-8 text never holds.
    if (n >= 2 && p[0] == 0 && p[1] != 0) return decodeUTF16(p, n, true);
    // A quote written as 0x22 0x00 is little-endian UTF-16.
    if (n >= 2 && p[0] != 0 && p[1] == 0) return decodeUTF16(p, n, false);
    // Anything else, including inputs shorter than two bytes and ones that start with two zero
    // bytes, is read as UTF-8; a leading zero then fails as a NUL byte.
    return decodeUTF8(p, n);
}

// ---------------------------------------------------------------------------------------------
// The strings grammar: entries of `key = value;`, keys and values quoted or bare.

bool isBareWordChar(char c) {
    // Letters and digits as std::isalnum judges them, plus the listed punctuation, so a bare word
    // such as a.b/c-1 is read as one key.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '+' || c == '/' || c == ':' ||
           c == '.' || c == '-';
}

// Returns -1 for a byte that is not a hex digit; callers test for >= 0.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A recursive-descent reader over decoded UTF-8, where pos_ is a byte offset. The first error is
// kept, and ok() turning false stops every loop, so result_ ends up holding the entries read
// before the fault.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    StringsTable::ParseResult run() {
        skipSpace();
        bool braced = false;
        // ok() is tested again because skipSpace reports an unterminated comment as an error.
        if (ok() && peek() == '{') {
            // The same entries written as a property-list dictionary.
            braced = true;
            ++pos_;
        }
        while (ok()) {
            skipSpace();
            // At the end of the text a braced table stops here without its '}', and the check
            // below then reports it.
            if (!ok() || atEnd()) break;
            if (braced && peek() == '}') {
                ++pos_;
                braced = false;
                skipSpace();
                // Only white space and comments may follow the closing brace.
                if (ok() && !atEnd()) error("unexpected text after the closing '}'");
                break;
            }
            // Each call either consumes an entry up to its ';' or records an error, so the loop
            // always ends.
            entry();
        }
        if (ok() && braced) error("missing closing '}'");
        return std::move(result_);
    }

private:
    bool ok() const { return !result_.error; }
    bool atEnd() const { return pos_ >= text_.size(); }
    // Reads the byte at pos_ without a bounds check.
    char peek() const { return text_[pos_]; }

    // The first fault wins: later calls return at once, so the line reported is that of the
    // earliest problem.
    void error(const std::string& reason) {
        if (result_.error) return;
        result_.errorLine = linesIn(text_.substr(0, std::min(pos_, text_.size())));
        result_.error = "line " + std::to_string(result_.errorLine) + ": " + reason;
    }

    void skipSpace() {
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (text_.compare(pos_, 2, "//") == 0) {
                const auto eol = text_.find('\n', pos_);
                // A // comment on the last line with no newline uses up the rest of the text.
                pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
            } else if (text_.compare(pos_, 2, "/*") == 0) {
                const auto close = text_.find("*/", pos_ + 2);
                if (close == std::string_view::npos) {
                    error("unterminated /* comment");
                    // pos_ is moved to the end so the callers' loops stop.
                    pos_ = text_.size();
                    return;
                }
                pos_ = close + 2;
            } else if (text_.compare(pos_, 3, "\xEF\xBB\xBF") == 0) {
                pos_ += 3;  // a stray byte-order mark, as editors leave after concatenation
            } else {
                return;
            }
        }
    }

    // Reads either `key = value;` or `key;`.
    void entry() {
        const auto key = string("a key");
        if (!key) return;
        skipSpace();
        if (!ok()) return;
        std::string value;
        if (!atEnd() && peek() == '=') {
            ++pos_;
            skipSpace();
            if (!ok()) return;
            auto parsed = string("a value after '='");
            if (!parsed) return;
            value = std::move(*parsed);
            skipSpace();
            if (!ok()) return;
        } else {
            value = *key;  // `"key";` stands for a text equal to its key
        }
        if (atEnd() || peek() != ';') {
            error("expected ';' after the entry for \"" + *key + "\"");
            return;
        }
        ++pos_;
        // Assigning into the map lets a repeated key keep its later value: "a" = "1"; "a" = "2";
        // leaves "2".
        result_.entries[*key] = std::move(value);
    }

    // Reads a quoted string or a bare word; `what` is used only in error messages.
    std::optional<std::string> string(const char* what) {
        if (atEnd()) {
            error(std::string("expected ") + what + ", found the end of the file");
            return std::nullopt;
        }
        if (peek() == '"' || peek() == '\'') return quoted(peek());
        const auto start = pos_;
        while (!atEnd() && isBareWordChar(peek())) ++pos_;
        if (pos_ == start) {
            // For example, `= "x";` with no key reports "expected a key, found '='".
            error(std::string("expected ") + what + ", found '" + peek() + "'");
            return std::nullopt;
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    std::optional<std::string> quoted(char quote) {
        const auto openedAt = pos_;
        ++pos_;
        std::string out;
        char32_t pendingHigh = 0;  // a \U high surrogate waiting for its low half, or 0
        while (true) {
            if (atEnd()) {
                // Going back to the opening quote makes the reported line the one where the string
                // starts, not the end of the file.
                pos_ = openedAt;
                error("unterminated quoted string");
                return std::nullopt;
            }
            const char c = text_[pos_++];
            if (c == quote) break;
            if (c != '\\') {
                // A high surrogate must be followed at once by a \U low surrogate; any plain
                // character in between is an error.
                if (pendingHigh) return surrogateError();
                out += c;
                continue;
            }
            if (atEnd()) continue;  // reported as unterminated on the next turn
            const char e = text_[pos_++];
            if (e == 'U' || e == 'u') {
                char32_t code = 0;
                int digits = 0;
                // Fewer than four digits are accepted: "\U41x" reads 0x41, which is 'A', and
                // leaves 'x' as text.
                while (digits < 4 && !atEnd() && hexValue(peek()) >= 0) {
                    code = code * 16 + static_cast<char32_t>(hexValue(text_[pos_++]));
                    ++digits;
                }
                if (digits == 0) {
                    error("expected hexadecimal digits after \\U");
                    return std::nullopt;
                }
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (pendingHigh) return surrogateError();
                    pendingHigh = code;
                    continue;
                }
                if (code >= 0xDC00 && code <= 0xDFFF) {
                    if (!pendingHigh) return surrogateError();
                    // For example, \UD83D\UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    code = 0x10000 + ((pendingHigh - 0xD800) << 10) + (code - 0xDC00);
                    pendingHigh = 0;
                } else if (pendingHigh) {
                    return surrogateError();
                }
                if (code == 0) {
                    error("a text cannot hold a NUL character");
                    return std::nullopt;
                }
                appendUTF8(out, code);
                continue;
            }
            // Any other escape also breaks a pending surrogate pair.
            if (pendingHigh) return surrogateError();
            if (e >= '0' && e <= '7') {
                // Octal escapes name a byte of the Latin range.
                char32_t code = static_cast<char32_t>(e - '0');
                // At most three octal digits in all: "\351" is 233, U+00E9, which takes two UTF-8
                // bytes. The largest value, "\777", is 511.
                for (int k = 0; k < 2 && !atEnd() && peek() >= '0' && peek() <= '7'; ++k)
                    code = code * 8 + static_cast<char32_t>(text_[pos_++] - '0');
                if (code == 0) {
                    error("a text cannot hold a NUL character");
                    return std::nullopt;
                }
                appendUTF8(out, code);
                continue;
            }
            switch (e) {
                case 'a': out += '\a'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'v': out += '\v'; break;
                default: out += e; break;  // \" \' \\ and any other character stand for themselves
            }
        }
        // The closing quote breaks out of the loop before the pending check, so a high surrogate
        // right before the quote is caught here.
        if (pendingHigh) return surrogateError();
        return out;
    }

    // Records the error and returns nullopt, so callers can return its result directly.
    std::optional<std::string> surrogateError() {
        error("unpaired surrogate in a \\U escape");
        return std::nullopt;
    }

    // text_ is a view: the decoded text must outlive the parser, as it does in parse, where the
    // parser is used only within one expression.
    std::string_view text_;
    std::size_t pos_ = 0;
    StringsTable::ParseResult result_;
};

// Leading ASCII white space is skipped before looking for one of the three XML plist openings.
bool looksLikeXMLPropertyList(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    return text.starts_with("<?xml") || text.starts_with("<!DOCTYPE plist") ||
           text.starts_with("<plist");
}

StringsTable::ParseResult fromPropertyList(const Data& data) {
    StringsTable::ParseResult result;
    try {
        const auto plist = PropertyList::read(data);
        const auto dictionary = plist.asDictionary();
        if (!dictionary) {
            result.errorLine = 1;
            result.error = "line 1: the property list is not a dictionary of texts";
            return result;
        }
        for (const auto& [key, value] : *dictionary)
            if (auto text = value.asString()) result.entries[key] = *text;
    } catch (const Error& e) {
        result.errorLine = 1;
        result.error = "line 1: " + e.localizedDescription();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Language tags.

struct Tag {
    std::string language;  // lower case
    std::string script;    // title case, or inferred, or empty
    std::string region;    // upper case, or empty
};

// The names of the first localization folders, before language codes were used.
const std::pair<const char*, const char*> kLegacyNames[] = {
    {"english", "en"},  {"german", "de"},  {"french", "fr"},   {"japanese", "ja"},
    {"spanish", "es"},  {"italian", "it"}, {"dutch", "nl"},    {"swedish", "sv"},
    {"danish", "da"},   {"finnish", "fi"}, {"norwegian", "nb"}, {"portuguese", "pt"},
    {"korean", "ko"},   {"russian", "ru"}, {"polish", "pl"},   {"chinese", "zh"},
};

// Lower-cases byte by byte with std::tolower, so only single-byte letters change.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Maps '_' to '-', drops empty subtags, lower-cases the language and maps legacy folder names to
// codes: "English" gives "en". After that the first four-letter subtag before any region becomes
// the script, in title case, and the first two- or three-character one becomes the region, in
// upper case; any others are ignored. "sr-latn-rs" gives sr / Latn / RS, and "es-419" gives region
// 419.
Tag parseTag(std::string_view text) {
    Tag tag;
    std::string s(text);
    std::replace(s.begin(), s.end(), '_', '-');
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, '-');)
        if (!part.empty()) parts.push_back(part);
    if (parts.empty()) return tag;
    tag.language = lower(parts[0]);
    for (const auto& [name, code] : kLegacyNames)
        if (tag.language == name) tag.language = code;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto& part = parts[i];
        if (part.size() == 4 && tag.script.empty() && tag.region.empty()) {
            tag.script = lower(part);
            tag.script[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(tag.script[0])));
        } else if ((part.size() == 2 || part.size() == 3) && tag.region.empty()) {
            tag.region = part;
            for (auto& c : tag.region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    // Chinese texts differ by script; the region says which one is meant.
    if (tag.language == "zh" && tag.script.empty()) {
        // For example, "zh_TW" gets the script Hant and "zh-CN" gets Hans.
        if (tag.region == "CN" || tag.region == "SG") tag.script = "Hans";
        if (tag.region == "TW" || tag.region == "HK" || tag.region == "MO") tag.script = "Hant";
    }
    return tag;
}

// Used for comparison only: "en_US" and "EN-us" both become "en-us".
std::string normalizedTag(std::string s) {
    std::replace(s.begin(), s.end(), '_', '-');
    return lower(std::move(s));
}

// How well an available localization serves a preferred one: 0 not at all, higher is better.
int matchScore(const std::string& preferredText, const Tag& preferred,
               const std::string& availableText, const Tag& available) {
    // A textual match beats any other, even when parseTag would read two tags alike; otherwise
    // "English" against "en" scores 4 through the legacy name map.
    if (normalizedTag(preferredText) == normalizedTag(availableText)) return 5;
    if (preferred.language.empty() || preferred.language != available.language) return 0;
    // Scripts rule a match out only when both are known: "zh-TW", inferred as Hant, scores 0
    // against "zh-Hans".
    if (!preferred.script.empty() && !available.script.empty() && preferred.script != available.script)
        return 0;
    if (preferred.region == available.region) return 4;
    if (available.region.empty()) return 3;  // the plain language before another region of it
    // For example, "de" against "de-DE" scores 2, and "de-AT" against "de-DE" scores 1.
    return preferred.region.empty() ? 2 : 1;
}

// A locale name from the environment ("de_DE.UTF-8@euro") as a language tag ("de-DE").
std::optional<std::string> tagFromLocaleName(std::string name) {
    // With neither '.' nor '@' present, find_first_of gives npos and the whole name is kept.
    // "C.UTF-8" cuts down to "C" and is rejected below.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

// An unset variable comes back as the empty string, so callers treat unset and empty alike.
std::string nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Function-local statics are created on first use; the mutex guards every access to cache().
std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

// Maps a full file path to its entries; a null value records a file that was missing or
// unreadable, so it is not tried again. Entries are only ever added here.
std::unordered_map<std::string, std::shared_ptr<const StringsTable::Entries>>& cache() {
    static std::unordered_map<std::string, std::shared_ptr<const StringsTable::Entries>> c;
    return c;
}

// A path that is not a regular file, whether missing or a directory, gives null without a message;
// a file that cannot be opened gives null with a message. A parse fault is logged, and the entries
// read before it are still returned, so an empty file yields an empty table, not null.
std::shared_ptr<const StringsTable::Entries> readTable(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read the strings file\n", path.c_str());
        return nullptr;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto result = StringsTable::parse(bytes);
    if (result.error)
        std::fprintf(stderr, "%s: %s; %zu entries read before it\n", path.c_str(),
                     result.error->c_str(), result.entries.size());
    return std::make_shared<const StringsTable::Entries>(std::move(result.entries));
}

}  // namespace

StringsTable::ParseResult StringsTable::parse(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    // The binary plist magic is checked on the raw bytes, since binary data would fail as UTF-8.
    // XML is checked after decoding, so XML in UTF-16 is recognised too, but only when decoding
    // succeeded.
    if (count >= 6 && std::string_view(reinterpret_cast<const char*>(p), 6) == "bplist")
        return fromPropertyList(Data(p, count));
    Decoded decoded = decode(p, count);
    if (!decoded.error && looksLikeXMLPropertyList(decoded.text))
        return fromPropertyList(Data::fromString(decoded.text));
    // The parser runs even after an encoding fault, so the entries before the cut are kept.
    ParseResult result = Parser(decoded.text).run();
    if (decoded.error) {
        // The text was cut at the encoding fault; that fault is the one to report, and an
        // entry the cut left unfinished is not one.
        result.error = decoded.error;
        result.errorLine = decoded.errorLine;
    }
    return result;
}

std::shared_ptr<const StringsTable::Entries> StringsTable::load(const URL& resourceFolder,
                                                                const std::string& lproj,
                                                                const std::string& table) {
    // For example, folder /R with lproj "de" and an empty table gives
    // /R/de.lproj/Localizable.strings, and that full path is the cache key.
    std::string path = resourceFolder.path();
    if (!lproj.empty()) path += "/" + lproj + ".lproj";
    path += "/" + (table.empty() ? std::string("Localizable") : table) + ".strings";
    {
        std::lock_guard lock(cacheMutex());
        if (auto it = cache().find(path); it != cache().end()) return it->second;
    }
    // Read outside the lock; a racing reader parses the same file and the first one stored wins.
    auto entries = readTable(path);
    std::lock_guard lock(cacheMutex());
    // try_emplace never overwrites, so every racing caller gets back the first pointer stored.
    return cache().try_emplace(path, std::move(entries)).first->second;
}

// For example, with no defaults list, LANGUAGE="de:en" and LANG="de_DE.UTF-8" give de, en, de-DE.
// Tags taken from LANGUAGE are not checked against one another for duplicates.
std::vector<std::string> StringsTable::preferredLanguages() {
    std::vector<std::string> languages;
    if (auto list = UserDefaults::standard().arrayForKey("AppleLanguages")) {
        for (const auto& item : *list)
            if (auto text = item.asString(); text && !text->empty()) languages.push_back(*text);
        // A defaults list with no non-empty string falls through to the environment.
        if (!languages.empty()) return languages;
    }
    std::stringstream list(nonEmptyEnv("LANGUAGE"));
    for (std::string item; std::getline(list, item, ':');)
        if (auto tag = tagFromLocaleName(item)) languages.push_back(*tag);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto value = nonEmptyEnv(name);
        if (value.empty()) continue;
        if (auto tag = tagFromLocaleName(value);
            tag && std::find(languages.begin(), languages.end(), *tag) == languages.end())
            languages.push_back(*tag);
        // Only the first variable that is set is looked at, even when it names no language, so
        // LC_ALL=C ends the search without adding anything.
        break;
    }
    return languages;
}

// For example, available {en, de, de-AT} with preferences {de-CH, en-GB}: for de-CH, de scores 3
// and de-AT scores 1, so de wins; for en-GB, en scores 3. The result is de, en.
std::vector<std::string> StringsTable::preferredLocalizations(
    const std::vector<std::string>& available, const std::vector<std::string>& preferences,
    const std::string& developmentLocalization) {
    std::vector<std::string> chosen;
    std::vector<Tag> tags;
    tags.reserve(available.size());
    for (const auto& a : available) tags.push_back(parseTag(a));
    for (const auto& preference : preferences) {
        const Tag wanted = parseTag(preference);
        int best = 0;
        const std::string* bestName = nullptr;
        for (std::size_t i = 0; i < available.size(); ++i) {
            const int score = matchScore(preference, wanted, available[i], tags[i]);
            // Strict > means that among equal scores the earliest entry of `available` wins.
            if (score > best) {
                best = score;
                bestName = &available[i];
            }
        }
        // A localization already chosen for an earlier preference is not added again, so that
        // preference adds nothing.
        if (bestName && std::find(chosen.begin(), chosen.end(), *bestName) == chosen.end())
            chosen.push_back(*bestName);
    }
    // The fallback applies only when no preference matched anything.
    if (chosen.empty()) {
        const bool hasDevelopment =
            std::find(available.begin(), available.end(), developmentLocalization) != available.end();
        if (hasDevelopment) chosen.push_back(developmentLocalization);
        else if (!available.empty()) chosen.push_back(available.front());
    }
    return chosen;
}

std::vector<std::string> StringsTable::localizationsIn(const URL& resourceFolder) {
    std::vector<std::string> found;
    std::error_code ec;
    // The same error_code is used for the directory entries, so a failure while checking one entry
    // ends the whole listing.
    for (std::filesystem::directory_iterator it(resourceFolder.path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto& path = it->path();
        // The stem drops only the last extension: "a.b.lproj" gives "a.b".
        if (path.extension() == ".lproj" && it->is_directory(ec)) found.push_back(path.stem().string());
    }
    // Sorted so the result does not depend on the order in which the directory is listed.
    std::sort(found.begin(), found.end());
    return found;
}

std::string StringsTable::localizedString(const URL& resourceFolder,
                                          const std::vector<std::string>& localizations,
                                          const std::string& developmentLocalization,
                                          const std::string& key, const std::string& value,
                                          const std::string& table) {
    // For example, localizations {de} with development "en" searches de, en, Base and then the
    // resource folder itself.
    std::vector<std::string> order = localizations;
    order.push_back(developmentLocalization);
    order.push_back("Base");
    order.push_back("");  // a table directly in the resource folder serves every language
    std::vector<std::string> searched;
    for (const auto& lproj : order) {
        // A folder that appears twice, such as the development localization already in the list,
        // is searched once.
        if (std::find(searched.begin(), searched.end(), lproj) != searched.end()) continue;
        searched.push_back(lproj);
        const auto entries = load(resourceFolder, lproj, table);
        // A table that is missing or unreadable is skipped.
        if (!entries) continue;
        if (auto it = entries->find(key); it != entries->end()) return it->second;
    }
    return value.empty() ? key : value;
}

}  // namespace sys
