/*
 * Implements the kit's text helpers on top of the system's Unicode-aware string calls. Lengths go
 * through characterCount, prefix and suffix, which count user-perceived characters rather than
 * bytes, while literal searches use string_view byte offsets. Multi-step replacements are
 * EscapeTables whose entry order decides the result. The path, URL, base64, JSON and
 * language-token helpers are thin adapters that turn the system library's failures into an
 * unchanged text, nullopt, an empty result or a message.
 */
#include "CorvaleKit/foundation/StringExt.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

#include <nlohmann/json.hpp>

#include "CorvaleKit/foundation/DataExt.h"
#include "CorvaleKit/foundation/EscapeTable.h"
#include "System/AppKit/NSWorkspace.h"
#include "System/Foundation/Base64.h"
#include "System/Foundation/CharacterSet.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/NLTagger.h"
#include "System/Foundation/NSRegularExpression.h"
#include "System/Foundation/StringUnicode.h"

namespace corvale {

namespace {

std::ptrdiff_t count(std::string_view text) {
    return static_cast<std::ptrdiff_t>(sys::characterCount(text));
}

// Character counts from the caller are 64-bit; the views take ptrdiff_t, the same width here.
std::ptrdiff_t chars(std::int64_t n) { return static_cast<std::ptrdiff_t>(n); }

std::string concat(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

}  // namespace

std::string leftPadZeros(std::string_view text, std::int64_t length) {
    // The shortfall is measured in characters. "42" with length 5 gives 3, so "00042", and "é"
    // counts as one character even though it is two bytes.
    const std::ptrdiff_t missing = chars(length) - count(text);
    if (missing <= 0) return std::string(text);
    return concat(std::string(static_cast<std::size_t>(missing), '0'), text);
}

std::string truncated(std::string_view text, std::int64_t limit, TruncationPosition position,
                      std::string_view leader) {
    const std::ptrdiff_t max = std::max<std::ptrdiff_t>(chars(limit), 0);
    if (count(text) <= max) return std::string(text);
    switch (position) {
    case TruncationPosition::head: return concat(leader, sys::suffix(text, max));
    case TruncationPosition::tail: return concat(sys::prefix(text, max), leader);
    case TruncationPosition::middle: break;
    }
    // In a middle cut the leader's own characters come out of the limit. Limit 7 with "..." keeps
    // 4, two in front and two behind; limit 8 with "…" keeps 7, four in front and three behind.
    const std::ptrdiff_t kept = max - count(leader);
    if (kept < 0) return std::string(sys::prefix(leader, max));
    // The odd character goes to the front half.
    return concat(sys::prefix(text, (kept + 1) / 2), leader, sys::suffix(text, kept / 2));
}

std::string trunc(std::string_view text, std::int64_t length, std::string_view trailing) {
    // For "abcdefg", length 5 and "..." keep 2, giving "ab...". A trailer as long as length leaves
    // nothing to keep, so the text stays as it is.
    const std::ptrdiff_t kept = chars(length) - count(trailing);
    if (kept >= 1 && !text.empty() && count(text) > chars(length))
        return concat(sys::prefix(text, kept), trailing);
    return std::string(text);
}

std::string cutContentToFileName(std::string_view text, std::int64_t maxLength) {
    // Compiled once per process. \p{P} is the Unicode punctuation class, so letters, digits and
    // symbols such as $ survive.
    static const sys::NSRegularExpression unwanted(R"([\p{P}`\r\n=])");
    const std::string kept = unwanted.stringByReplacingMatches(text, "");
    return std::string(sys::prefix(kept, std::max<std::ptrdiff_t>(chars(maxLength), 0)));
}

std::string trimWhitespacesAndNewlines(std::string_view text) {
    return std::string(sys::trimmingCharacters(text, sys::CharacterSet::whitespacesAndNewlines()));
}

std::string trimmingLeadingSpaces(std::string_view text) {
    std::size_t start = 0;
    // Steps one user-perceived character at a time, adding its byte size to start and stopping at
    // the first character that is not white space. start therefore stays a byte offset on a
    // character boundary.
    sys::enumerateCharacters(text, [&](std::string_view character) {
        if (!sys::isWhitespace(character)) return false;
        start += character.size();
        return true;
    });
    return std::string(text.substr(start));
}

std::string removeAllNewLines(std::string_view text) {
    // CR LF is replaced first, so the pair becomes one blank instead of two.
    static const EscapeTable steps{{"\r\n", " "}, {"\n", " "}, {"\r", " "}};
    return steps.apply(text);
}

std::string dropLastSlash(std::string_view text) {
    if (sys::suffix(text, 1) == "/") return std::string(text.substr(0, text.size() - 1));
    return std::string(text);
}

std::string dropLastNewLine(std::string_view text) {
    if (sys::suffix(text, 1) == "\n") return std::string(text.substr(0, text.size() - 1));
    return std::string(text);
}

std::int64_t numberOfLines(std::string_view text) {
    return static_cast<std::int64_t>(
        sys::components(text, sys::CharacterSet::newlines()).size());
}

std::int64_t numberOfOccurrencesOf(std::string_view text, std::string_view string) {
    // An empty needle would be found at every offset without advancing, so it is answered with 0
    // up front.
    if (string.empty()) return 0;
    std::int64_t found = 0;
    // The search resumes after each match, so "aa" in "aaaa" counts 2, not 3.
    for (auto at = text.find(string); at != std::string_view::npos;
         at = text.find(string, at + string.size()))
        ++found;
    return found;
}

std::string firstUppercased(std::string_view text) {
    // cut is the byte offset after the first character, so a multi-byte or accented first letter
    // is cased whole and the rest is copied untouched.
    const std::size_t cut = sys::characterOffset(text, 1);
    return concat(sys::uppercased(text.substr(0, cut)), text.substr(cut));
}

std::string firstCapitalized(std::string_view text) {
    const std::size_t cut = sys::characterOffset(text, 1);
    return concat(sys::capitalized(text.substr(0, cut)), text.substr(cut));
}

std::string fileName(std::string_view text) {
    if (text.empty()) return "";
    return sys::URL::fileURLWithPath(text, false).deletingPathExtension().lastPathComponent();
}

std::string fileExtension(std::string_view text) {
    if (text.empty()) return "";
    return sys::URL::fileURLWithPath(text, false).pathExtension();
}

std::string deleteFileExt(std::string_view text) {
    // Only the extension of the last component goes; slashes after it stay. A dot that opens
    // the name (".hidden") or ends it ("name.") starts no extension.
    std::size_t end = text.size();
    while (end > 1 && text[end - 1] == '/') --end;
    const std::string_view path = text.substr(0, end);
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot <= nameStart || dot + 1 == end) return std::string(text);
    return concat(text.substr(0, dot), text.substr(end));
}

std::optional<sys::URL> toURL(std::string_view text) { return sys::URL::string(text); }

std::string encodeUrl(std::string_view text) {
    return sys::addingPercentEncoding(text, sys::CharacterSet::urlQueryAllowed())
        .value_or(std::string(text));
}

std::string decodeUrl(std::string_view text) {
    return sys::removingPercentEncoding(text).value_or(std::string(text));
}

std::string deleteHttpsScheme(std::string_view text) {
    static const EscapeTable steps{{"https://www.", ""}, {"https://", ""}, {"http://", ""},
                                   {"HTTPS://", ""},     {"HTTP://", ""}};
    return steps.apply(text);
}

namespace {

bool continuesPathName(char c) {
    auto u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above belong to multi-byte UTF-8 characters and count as name characters.
    // The cast to unsigned char keeps isalnum away from negative values.
    return u >= 0x80 || std::isalnum(u) || c == '.' || c == '_' || c == '-' || c == '~';
}

}  // namespace

std::string cutUserHomePath(std::string_view text) {
    // The user's real home, also when running in a container.
    const std::string home = sys::realHomeDirectory();
    // With a root home every "/" would match, so the text is returned as it is.
    if (home == "/") return std::string(text);
    // Only a whole path is abbreviated: "/home/al" must not turn "/home/alice" into "~ice",
    // nor "/data/home/al" into "/data~".
    std::string out;
    std::size_t copied = 0;
    for (auto at = text.find(home); at != std::string_view::npos; at = text.find(home, at + 1)) {
        const std::size_t after = at + home.size();
        // With home "/home/al", "cd /home/al/x" matches at 3, after a blank and before "/", giving
        // "cd ~/x". In "/home/alice" the "i" after the match rejects it.
        const bool startsPath = at == 0 || (!continuesPathName(text[at - 1]) && text[at - 1] != '/');
        const bool endsPath = after == text.size() || text[after] == '/' ||
                              !continuesPathName(text[after]);
        // Matches are tried at every offset, so at < copied skips one that overlaps an
        // abbreviation already made.
        if (at < copied || !startsPath || !endsPath) continue;
        out.append(text, copied, at - copied);
        out += '~';
        copied = after;
    }
    out.append(text, copied);
    return out;
}

void openAsURL(std::string_view text) {
    if (auto url = sys::URL::string(text)) sys::NSWorkspace::shared().open(*url);
}

std::string toBase64(std::string_view text) {
    return sys::base64EncodedString(text.data(), text.size());
}

std::optional<std::string> fromBase64(std::string_view text) {
    auto data = sys::base64Decoded(text);
    if (!data || !sys::isValidUTF8(data->stringView())) return std::nullopt;
    return data->string();
}

std::optional<nlohmann::json> toJSON(std::string_view text) {
    // With exceptions turned off, nlohmann returns a discarded value on a parse error instead of
    // throwing.
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string replaceFirst(std::string_view text, std::string_view of, std::string_view with) {
    // An empty of counts as not found, so the text comes back unchanged rather than having with
    // inserted at the front.
    const auto at = of.empty() ? std::string_view::npos : text.find(of);
    if (at == std::string_view::npos) return std::string(text);
    return concat(text.substr(0, at), with, text.substr(at + of.size()));
}

std::string cstring(std::string_view text) { return std::string(text); }

std::int64_t id(std::string_view text) { return sys::stringHash(text); }

void appendToURL(std::string_view text, const sys::URL& fileURL) {
    append(sys::Data::fromString(text), fileURL);
}

void appendLineToURL(std::string_view text, const sys::URL& fileURL) {
    appendToURL(concat(text, "\n"), fileURL);
}

void appendPreLineToURL(std::string_view text, const sys::URL& fileURL) {
    appendToURL(concat("\n", text), fileURL);
}

void writeToURL(std::string_view text, const sys::URL& fileURL) {
    sys::Data::fromString(text).write(fileURL, sys::Data::WritingOptions::none);
}

namespace {

std::vector<std::string> languageTokens(std::string_view text, sys::NLTokenUnit unit) {
    // Tags only the language scheme. enumerateTags is used just for its token ranges, each copied
    // out of the tagger's own string, and returning true continues the walk.
    sys::NLTagger tagger({sys::NLTagSchemeLanguage});
    tagger.setString(std::string(text));
    std::vector<std::string> tokens;
    tagger.enumerateTags(tagger.wholeRange(), unit, sys::NLTagSchemeLanguage, 0,
                         [&](const std::optional<std::string>&, sys::TextRange range) {
                             tokens.emplace_back(range.of(tagger.string()));
                             return true;
                         });
    return tokens;
}

}  // namespace

std::vector<std::string> sysGetLanguageSentence(std::string_view text) {
    return languageTokens(text, sys::NLTokenUnit::sentence);
}

std::vector<std::string> sysGetLanguageWords(std::string_view text) {
    return languageTokens(text, sys::NLTokenUnit::word);
}

std::vector<std::string> matches(std::string_view text, std::string_view regex) {
    std::optional<sys::NSRegularExpression> expression;
    try {
        // Constructing the expression is what throws on a malformed pattern, so it stands alone in
        // the try.
        expression.emplace(regex);
    } catch (const sys::Error& error) {
        std::cout << "invalid regex: " << error.localizedDescription() << std::endl;
        return {};
    }
    std::vector<std::string> found;
    for (const auto& match : expression->matches(text)) found.emplace_back(match.range().of(text));
    return found;
}

sys::AttributedString markdownToAttributed(std::string_view text) {
    try {
        return sys::AttributedString::markdown(text);
    } catch (const sys::Error& error) {
        return sys::AttributedString("Error parsing markdown: " + error.localizedDescription());
    }
}

std::string fixMarkdownNewLines(std::string_view text) {
    // Existing hard breaks are first reduced to plain line breaks, then every line break gets two
    // blanks, which keeps a second application from adding more.
    static const EscapeTable steps{{"  \n", "\n"}, {"\n", "  \n"}};
    return steps.apply(text);
}

}  // namespace corvale
