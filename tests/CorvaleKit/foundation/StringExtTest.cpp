/*
 * Checks the general string helpers: padding, truncation, cleaning text for file names, trimming,
 * line and occurrence counts, and the case of the first character. It also covers path and URL
 * pieces, base64, JSON parsing, hashing, home-path shortening, and appending or writing text to
 * file URLs. Lengths are counted in user-perceived characters, which the multi-code-point
 * constants exercise. The file tests run in a TempHome fixture whose home() stands for the user's
 * home.
 */
#include "CorvaleKit/foundation/StringExt.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CorvaleKit/foundation/DataExt.h"
#include "System/AppKit/NSWorkspace.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/StringUnicode.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/TempHome.h"

namespace {

using corvale::TruncationPosition;

// Each of these constants is several code points shown as one character, so a helper counting
// bytes or code points would give other results.
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
const std::string kThumb = "\U0001F44D\U0001F3FD";
const std::string kFlag = "\U0001F1E9\U0001F1EA";

TEST(StringExt, LeftPadZeros) {
    struct Case {
        std::string text;
        std::int64_t length;
        std::string padded;
    };
    const Case cases[] = {
        {"7", 3, "007"},          {"1234", 3, "1234"},          {"", 2, "00"},
        {"e\u0301", 3, "00e\u0301"}, {kThumb, 2, "0" + kThumb}, {"5", -1, "5"},
        {"12", 2, "12"},
    };
    for (const auto& c : cases) EXPECT_EQ(corvale::leftPadZeros(c.text, c.length), c.padded) << c.text;
}

TEST(StringExt, Truncated) {
    const std::string alphabet20 = "abcdefghijklmnopqrst";
    const std::string mixed = kFamily + "ab" + kThumb + "cd" + kFlag + "e";  // 8 characters
    struct Case {
        std::string text;
        std::int64_t limit;
        TruncationPosition position;
        std::string leader, result;
    };
    // Head and tail cuts keep limit characters and put the leader outside them, as in "...ghij"
    // for limit 4. A middle cut counts the leader inside the limit. For 20 letters at limit 10
    // with "...", seven letters remain: four from the start and three from the end. With a
    // one-character leader at limit 9, four and four remain.
    const Case cases[] = {
        {"abcde", 5, TruncationPosition::head, "...", "abcde"},
        {"abcde", 5, TruncationPosition::middle, "...", "abcde"},
        {"abcde", 5, TruncationPosition::tail, "...", "abcde"},
        {"", 0, TruncationPosition::middle, "...", ""},
        {"abcdefghij", 4, TruncationPosition::head, "...", "...ghij"},
        {"abcdefghij", 4, TruncationPosition::tail, "...", "abcd..."},
        {alphabet20, 10, TruncationPosition::middle, "...", "abcd...rst"},
        {alphabet20, 9, TruncationPosition::middle, "\u2026", "abcd\u2026qrst"},
        {mixed, 3, TruncationPosition::tail, "\u2026", kFamily + "ab\u2026"},
        {mixed, 2, TruncationPosition::head, "\u2026", "\u2026" + kFlag + "e"},
        {mixed, 6, TruncationPosition::middle, "..", kFamily + "a.." + kFlag + "e"},
        {"שלום עולם", 4, TruncationPosition::tail, "…", "שלום…"},
        // Outside the usual domain: a negative limit acts as 0, a leader longer than a middle
        // cut's limit is cut to the limit.
        {"abc", -1, TruncationPosition::head, "...", "..."},
        {"abcdef", 2, TruncationPosition::middle, "...", ".."},
    };
    for (const auto& c : cases) {
        // Tags every failure in the loop with the text and limit.
        SCOPED_TRACE(c.text + " / " + std::to_string(c.limit));
        EXPECT_EQ(corvale::truncated(c.text, c.limit, c.position, c.leader), c.result);
    }
    // Middle cuts hold exactly `limit` characters.
    for (std::int64_t limit = 3; limit < 20; ++limit)
        EXPECT_EQ(sys::characterCount(
                      corvale::truncated(alphabet20, limit, TruncationPosition::middle, "...")),
                  static_cast<std::size_t>(limit));
}

TEST(StringExt, TruncWithTrailer) {
    struct Case {
        std::string text;
        std::int64_t length;
        std::string trailer, result;
    };
    // trunc counts the trailer inside the length: "abcdefgh" at 5 keeps two letters plus "...".
    // The text comes back unchanged when the length is negative, no larger than the trailer, or
    // already reached.
    const Case cases[] = {
        {"abcdefgh", 5, "...", "ab..."},
        {"abcdefgh", 3, "...", "abcdefgh"},
        {"abcdefgh", 2, "...", "abcdefgh"},
        {"abc", 5, "..", "abc"},
        {"abcde", 5, "..", "abcde"},
        {"", 3, "", ""},
        {"abcdef", -1, "", "abcdef"},
        {"日本語テキスト", 4, "…", "日本語…"},
        {kFamily + kThumb + kFlag + "x", 3, "~", kFamily + kThumb + "~"},
    };
    for (const auto& c : cases) EXPECT_EQ(corvale::trunc(c.text, c.length, c.trailer), c.result) << c.text;
}

TEST(StringExt, CutContentToFileName) {
    struct Case {
        std::string text;
        std::int64_t max;
        std::string result;
    };
    // Punctuation such as "=", ",", "!", backticks, quotes, dashes and full stops is dropped, and
    // CR LF is removed with no space left in its place. Letters, digits, spaces, "$" and "+" stay.
    // The cut to max characters comes after cleaning, so max 4 keeps "ab c". A limit of 1 keeps a
    // whole emoji, and a negative limit gives empty text.
    const Case cases[] = {
        {"a=b, c! `d`\r\ne", 100, "ab c de"},
        {"a=b, c! `d`\r\ne", 4, "ab c"},
        {"«Bonjour»—monde", 100, "Bonjourmonde"},
        {"$100 + 5%", 100, "$100 + 5"},
        {kThumb + " ok.", 100, kThumb + " ok"},
        {kThumb + " ok.", 1, kThumb},
        {"「東京」、大阪。", 100, "東京大阪"},
        {"", 5, ""},
        {"abc", -3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(corvale::cutContentToFileName(c.text, c.max), c.result) << c.text;
}

TEST(StringExt, TrimmingAndLineBreaks) {
    // Trimming covers Unicode spaces and separators such as the ideographic space, no-break space
    // and paragraph separator, not only ASCII blanks.
    EXPECT_EQ(corvale::trimWhitespacesAndNewlines("  hi there \n\t"), "hi there");
    EXPECT_EQ(corvale::trimWhitespacesAndNewlines("\u3000hi\u00A0\u2029"), "hi");
    EXPECT_EQ(corvale::trimWhitespacesAndNewlines(" \n "), "");

    EXPECT_EQ(corvale::trimmingLeadingSpaces("  \n\thi  "), "hi  ");
    EXPECT_EQ(corvale::trimmingLeadingSpaces("\r\n\u00A0\u3000x y"), "x y");
    EXPECT_EQ(corvale::trimmingLeadingSpaces("   "), "");
    EXPECT_EQ(corvale::trimmingLeadingSpaces(""), "");
    // A zero-width space does not count as a space, so the text is kept whole.
    EXPECT_EQ(corvale::trimmingLeadingSpaces("\u200Bx"), "\u200Bx");

    // A CR LF pair becomes one space, and so does each lone CR or LF. "\n\r" is two breaks in that
    // order and gives two spaces.
    EXPECT_EQ(corvale::removeAllNewLines("a\r\nb\nc\rd"), "a b c d");
    EXPECT_EQ(corvale::removeAllNewLines("\n\r"), "  ");
    EXPECT_EQ(corvale::removeAllNewLines("\r\r\n"), "  ");
    EXPECT_EQ(corvale::removeAllNewLines("none"), "none");

    // Only one trailing slash is removed per call.
    EXPECT_EQ(corvale::dropLastSlash("a//"), "a/");
    EXPECT_EQ(corvale::dropLastSlash("a/"), "a");
    EXPECT_EQ(corvale::dropLastSlash("a"), "a");
    EXPECT_EQ(corvale::dropLastSlash(""), "");
    EXPECT_EQ(corvale::dropLastSlash("a/\u0301"), "a/\u0301");  // the slash carries a mark

    EXPECT_EQ(corvale::dropLastNewLine("a\n"), "a");
    // Only one final "\n" is dropped; text ending in CR LF comes back unchanged.
    EXPECT_EQ(corvale::dropLastNewLine("a\r\n"), "a\r\n");
    EXPECT_EQ(corvale::dropLastNewLine("a\n\n"), "a\n");
    EXPECT_EQ(corvale::dropLastNewLine(""), "");
}

TEST(StringExt, Counting) {
    // Empty text counts as one line, and CR and LF each count as a break, so "a\r\nb" gives 3. A
    // trailing newline starts a further line.
    const std::pair<std::string, std::int64_t> lines[] = {
        {"", 1}, {"a", 1}, {"a\nb", 2}, {"a\r\nb", 3}, {"a\u2028b", 2}, {"a\n", 2}, {"\r\r", 3},
    };
    for (const auto& [text, n] : lines) EXPECT_EQ(corvale::numberOfLines(text), n) << text;

    EXPECT_EQ(corvale::numberOfOccurrencesOf("banana", "an"), 2);
    // Matches do not overlap: "aaaa" holds "aa" twice, not three times. An empty needle counts
    // zero.
    EXPECT_EQ(corvale::numberOfOccurrencesOf("aaaa", "aa"), 2);
    EXPECT_EQ(corvale::numberOfOccurrencesOf("abc", ""), 0);
    EXPECT_EQ(corvale::numberOfOccurrencesOf("", "a"), 0);
    EXPECT_EQ(corvale::numberOfOccurrencesOf("日本と日本", "日本"), 2);
    EXPECT_EQ(corvale::numberOfOccurrencesOf("a\nb\nc", "x"), 0);
}

TEST(StringExt, FirstCharacterCase) {
    struct Case {
        std::string text, upper, capitalized;
    };
    // firstUppercased maps the first character to upper case and firstCapitalized maps it to title
    // case; the rest of the text is left as it is. "ß" becomes "SS" in upper case and "Ss" in
    // title case, and "ǆ" has separate upper and title forms. Digits, emoji and CJK have no case
    // and stay, and a combining mark stays with its base letter.
    const Case cases[] = {
        {"", "", ""},
        {"élan vital", "Élan vital", "Élan vital"},
        {"hELLO", "HELLO", "HELLO"},
        {"ßa", "SSa", "Ssa"},
        {"ǆemal", "Ǆemal", "ǅemal"},
        {"e\u0301cole", "E\u0301cole", "E\u0301cole"},
        {"1abc", "1abc", "1abc"},
        {kThumb + "x", kThumb + "x", kThumb + "x"},
        {"日本", "日本", "日本"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(corvale::firstUppercased(c.text), c.upper) << c.text;
        EXPECT_EQ(corvale::firstCapitalized(c.text), c.capitalized) << c.text;
    }
}

TEST(StringExt, PathTexts) {
    struct Case {
        std::string text, name, extension, withoutExtension;
    };
    // A leading or final dot is not an extension, and a dot in a folder name is ignored. A
    // trailing slash is looked through, so "name.txt/" gives name "name" and loses only "txt",
    // keeping its slash.
    const Case cases[] = {
        {"/tmp/photo.jpg", "photo", "jpg", "/tmp/photo"},
        {"archive.tar.gz", "archive.tar", "gz", "archive.tar"},
        {"/a.b/c", "c", "", "/a.b/c"},
        {".hidden", ".hidden", "", ".hidden"},
        {"", "", "", ""},
        {"dir/", "dir", "", "dir/"},
        {"name.txt/", "name", "txt", "name/"},
        {"résumé.pdf", "résumé", "pdf", "résumé"},
        {"trailing.", "trailing.", "", "trailing."},
        {"/", "/", "", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(corvale::fileName(c.text), c.name);
        EXPECT_EQ(corvale::fileExtension(c.text), c.extension);
        EXPECT_EQ(corvale::deleteFileExt(c.text), c.withoutExtension);
    }
}

TEST(StringExt, URLTexts) {
    auto url = corvale::toURL("https://example.com/a?b=c");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_FALSE(corvale::toURL("not a url"));
    EXPECT_FALSE(corvale::toURL(""));

    // encodeUrl escapes the space and non-ASCII bytes but keeps "&", "=" and "?". Text that is not
    // valid UTF-8 comes back unchanged.
    EXPECT_EQ(corvale::encodeUrl("a b&c=d?"), "a%20b&c=d?");
    EXPECT_EQ(corvale::encodeUrl("日本"), "%E6%97%A5%E6%9C%AC");
    EXPECT_EQ(corvale::encodeUrl("a\xFF"), "a\xFF");
    EXPECT_EQ(corvale::decodeUrl("a%20b"), "a b");
    EXPECT_EQ(corvale::decodeUrl(corvale::encodeUrl("#日本 & 🇩🇪")), "#日本 & 🇩🇪");
    // decodeUrl leaves the text as it is when a "%" lacks two hex digits or when the decoded bytes
    // are not UTF-8.
    EXPECT_EQ(corvale::decodeUrl("100%"), "100%");
    EXPECT_EQ(corvale::decodeUrl("%FF"), "%FF");

    const std::pair<std::string, std::string> schemes[] = {
        {"https://www.site.com", "site.com"},
        {"http://www.site.com", "www.site.com"},
        {"see https://a.io and http://b.io", "see a.io and b.io"},
        {"HTTPS://A.IO HTTP://B.IO", "A.IO B.IO"},
        {"Https://a.io", "Https://a.io"},
        {"", ""},
    };
    for (const auto& [text, result] : schemes) EXPECT_EQ(corvale::deleteHttpsScheme(text), result);
}

TEST(StringExt, OpenAsURLHandsOnlyURLsToTheWorkspace) {
    // The recording platform keeps the URLs handed over to be opened, read back through its
    // recorder.
    corvale::test::RecordingPlatform platform;
    corvale::openAsURL("https://example.com/page");
    corvale::openAsURL("not a url");
    corvale::openAsURL("");
    auto opened = platform.recorder()->openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].absoluteString(), "https://example.com/page");
}

TEST(StringExt, Base64) {
    // Standard base64 with "=" padding over the UTF-8 bytes.
    EXPECT_EQ(corvale::toBase64("hello"), "aGVsbG8=");
    EXPECT_EQ(corvale::toBase64(""), "");
    EXPECT_EQ(corvale::toBase64("日本"), "5pel5pys");
    EXPECT_EQ(corvale::fromBase64("aGVsbG8="), "hello");
    EXPECT_EQ(corvale::fromBase64(""), "");
    EXPECT_EQ(corvale::fromBase64(corvale::toBase64(kFamily)), kFamily);
    EXPECT_EQ(corvale::fromBase64("aGVs\nbG8="), std::nullopt);  // split over lines
    // Unpadded input gives nullopt rather than being completed.
    EXPECT_EQ(corvale::fromBase64("aGVsbG8"), std::nullopt);
    EXPECT_EQ(corvale::fromBase64("/w=="), std::nullopt);  // 0xFF is not UTF-8
}

TEST(StringExt, ToJSON) {
    // Top-level values of any JSON type are accepted, not only objects and arrays.
    auto object = corvale::toJSON(R"({"a": [1, 2.5, "x", null, true]})");
    ASSERT_TRUE(object);
    EXPECT_EQ((*object)["a"][2], "x");
    for (std::string fragment : {"\"s\"", "12.5", "null", "true", "[]", "\"日本\""})
        EXPECT_TRUE(corvale::toJSON(fragment)) << fragment;
    // These all give nullopt: empty input, unquoted keys, a trailing comma, invalid UTF-8 inside a
    // string, text after the value, and unclosed arrays.
    for (std::string bad : {"", "{a:1}", "[1,]", "\"\xFF\"", "{\"a\":1} x", "[[["})
        EXPECT_FALSE(corvale::toJSON(bad)) << bad;
    // Deep nesting is parsed and released without exhausting the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(corvale::toJSON(deep));
}

TEST(StringExt, SmallTextOperations) {
    // Only the first match from the left is replaced, so "aaa" becomes "ba". An empty target
    // leaves the text unchanged.
    EXPECT_EQ(corvale::replaceFirst("a-b-c", "-", "+"), "a+b-c");
    EXPECT_EQ(corvale::replaceFirst("abc", "x", "y"), "abc");
    EXPECT_EQ(corvale::replaceFirst("abc", "", "y"), "abc");
    EXPECT_EQ(corvale::replaceFirst("aaa", "aa", "b"), "ba");
    EXPECT_EQ(corvale::replaceFirst("日本日本", "本", "x"), "日x日本");

    const std::string c = corvale::cstring("日本");
    EXPECT_STREQ(c.c_str(), "日本");

    // id depends only on the content, however the string was built.
    EXPECT_EQ(corvale::id("same text"), corvale::id(std::string("same ") + "text"));
    EXPECT_NE(corvale::id("one"), corvale::id("two"));
    // The exact value is pinned, so the result must stay the same across runs and builds.
    EXPECT_EQ(corvale::id("a"), static_cast<std::int64_t>(0xaf63dc4c8601ec8cULL));
}

class StringExtHome : public corvale::test::TempHome {};

TEST_F(StringExtHome, CutUserHomePathAbbreviatesWholePathsOnly) {
    const std::string h = home().string();
    // In these cases the home path is replaced only as a whole path: at the start or after a space
    // or quote, and followed by a slash or the end of the text. A longer name that begins with the
    // home path, or the home path inside another path, is left alone.
    const std::pair<std::string, std::string> cases[] = {
        {h + "/Documents/x.txt", "~/Documents/x.txt"},
        {h, "~"},
        {"open " + h + "/a and " + h + "/b", "open ~/a and ~/b"},
        {"'" + h + "/a'", "'~/a'"},
        {h + "x/other", h + "x/other"},
        {"/data" + h + "/x", "/data" + h + "/x"},
        {"/elsewhere/file", "/elsewhere/file"},
        {"", ""},
    };
    for (const auto& [text, result] : cases) EXPECT_EQ(corvale::cutUserHomePath(text), result) << text;

    setenv("HOME", "/", 1);  // the root as home would turn every slash into "~"
    EXPECT_EQ(corvale::cutUserHomePath("/usr/bin"), "/usr/bin");
}

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(StringExtHome, AppendingAndWritingFiles) {
    const auto path = home() / "log.txt";
    const auto url = sys::URL::fileURLWithPath(path.string());

    corvale::appendToURL("first", url);  // creates the file
    EXPECT_EQ(contents(path), "first");
    corvale::appendToURL("second", url);  // no separator
    EXPECT_EQ(contents(path), "firstsecond");
    corvale::appendLineToURL("日本", url);
    corvale::appendPreLineToURL("last", url);
    // Trace: appendLineToURL adds "日本" then "\n", and appendPreLineToURL adds "\n" then "last", so
    // two newlines sit between them.
    EXPECT_EQ(contents(path), "firstsecond日本\n\nlast");
    corvale::append(sys::Data::fromString("|bytes"), url);
    EXPECT_EQ(contents(path), "firstsecond日本\n\nlast|bytes");

    // writeToURL replaces the whole content rather than appending.
    corvale::writeToURL("replaced", url);
    EXPECT_EQ(contents(path), "replaced");

    const auto lines = sys::URL::fileURLWithPath((home() / "lines.txt").string());
    corvale::appendLineToURL("one", lines);
    corvale::appendLineToURL("two", lines);
    // Each appended line carries its own trailing newline, so the file ends in one.
    EXPECT_EQ(contents(home() / "lines.txt"), "one\ntwo\n");
}

TEST_F(StringExtHome, AppendFailuresAreReportedAndLoseNothing) {
    // A folder in the way: the open fails for a reason other than a missing file, so nothing
    // is written over it.
    std::filesystem::create_directories(home() / "folder");
    EXPECT_THROW(corvale::appendToURL("x", sys::URL::fileURLWithPath((home() / "folder").string())),
                 sys::Error);
    // The folder is still there after the failed append.
    EXPECT_TRUE(std::filesystem::is_directory(home() / "folder"));
    // A missing parent folder: the creating write fails.
    EXPECT_THROW(corvale::appendToURL("x", sys::URL::fileURLWithPath((home() / "no/such/file").string())),
                 sys::Error);
    EXPECT_THROW(corvale::writeToURL("x", sys::URL::fileURLWithPath((home() / "no/such/file").string())),
                 sys::Error);
}

}  // namespace
