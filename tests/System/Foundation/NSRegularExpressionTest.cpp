/*
 * Checks the regular expression wrapper: match ranges are byte offsets into UTF-8 text, plus
 * capture groups, options, errors for bad patterns, replacement templates, ill-formed input,
 * runaway backtracking and one const expression used from several threads. The texts helper turns
 * each match's range back into the substring it covers, so cases can be written as plain strings.
 */
#include "System/Foundation/NSRegularExpression.h"

#include <thread>

#include <gtest/gtest.h>

#include "System/Foundation/Error.h"

namespace {

using sys::NSRegularExpression;

// Collects the matched substrings in order; range().of(text) slices the same text the expression
// searched.
std::vector<std::string> texts(const NSRegularExpression& re, std::string_view text) {
    std::vector<std::string> out;
    for (const auto& m : re.matches(text)) out.emplace_back(m.range().of(text));
    return out;
}

TEST(NSRegularExpression, MatchesReportByteRangesOfTheUTF8Text) {
    struct Case {
        const char* pattern;
        std::string text;
        std::vector<std::string> found;
    };
    // Two cases need care: "x*" matches empty text at each of the three positions 0, 1 and 2 of
    // "ab", and "\bcat\b" skips the "cat" inside "concat".
    const Case cases[] = {
        {"\\d+", "a 12 b 345", {"12", "345"}},
        // Text before the match that is 2 UTF-16 units but 4 UTF-8 bytes, and the reverse.
        {"\\d+", "\U0001F468\u200D\U0001F469 42 日本 7", {"42", "7"}},
        {"\\p{Han}+", "漢字 and かな and 中文", {"漢字", "中文"}},
        {"\\X", "e\u0301\U0001F44D\U0001F3FD", {"e\u0301", "\U0001F44D\U0001F3FD"}},
        {"[א-ת]+", "abc שלום def", {"שלום"}},
        {".", "", {}},
        {"x*", "ab", {"", "", ""}},
        {"\\bcat\\b", "cat concat cat.", {"cat", "cat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(texts(NSRegularExpression(c.pattern), c.text), c.found);
    }
    // The emoji takes four UTF-8 bytes, so "a" sits at byte 4 and "b" at byte 5, which gives the
    // range {5, 1} rather than a UTF-16 offset.
    const std::string text = "\U0001F600ab";
    auto match = NSRegularExpression("b").firstMatch(text);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->range(), (sys::TextRange{5, 1}));
}

TEST(NSRegularExpression, CaptureGroups) {
    NSRegularExpression re("(\\w+)@(\\w+)?(x)?");
    EXPECT_EQ(re.numberOfCaptureGroups(), 3u);
    const std::string text = "mail: joe@home";
    auto match = re.firstMatch(text);
    ASSERT_TRUE(match);
    // Four ranges: the whole match plus the three groups, whether or not each group took part.
    ASSERT_EQ(match->numberOfRanges(), 4u);
    EXPECT_EQ(match->range(1).of(text), "joe");
    EXPECT_EQ(match->range(2).of(text), "home");
    // The optional third group did not match and group 9 does not exist; both give a range that is
    // not found instead of throwing.
    EXPECT_FALSE(match->range(3).isFound());
    EXPECT_FALSE(match->range(9).isFound());
    EXPECT_FALSE(re.firstMatch("no at sign"));
}

TEST(NSRegularExpression, Options) {
    EXPECT_EQ(texts(NSRegularExpression("abc", NSRegularExpression::caseInsensitive), "ABC abc"),
              (std::vector<std::string>{"ABC", "abc"}));
    EXPECT_EQ(texts(NSRegularExpression("^\\w", NSRegularExpression::anchorsMatchLines), "ab\ncd"),
              (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(texts(NSRegularExpression("a.b", NSRegularExpression::dotMatchesLineSeparators), "a\nb"),
              (std::vector<std::string>{"a\nb"}));
    EXPECT_EQ(texts(NSRegularExpression("a+(", NSRegularExpression::ignoreMetacharacters), "aa+(a+("),
              (std::vector<std::string>{"a+(", "a+("}));
}

TEST(NSRegularExpression, InvalidPatternsThrowTheInvalidValueError) {
    // Each pattern must throw from the constructor. If one compiles, ADD_FAILURE records it and
    // the loop goes on to the next pattern.
    for (const char* bad : {"(", "[a-", "a{2,1}", "*", "\\p{NoSuchProperty}", "(?<n>a)(?<n>b)"}) {
        try {
            NSRegularExpression re(bad);
            ADD_FAILURE() << bad << " compiled";
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.domain(), sys::NSCocoaErrorDomain);
            EXPECT_EQ(error.code(), sys::NSRegularExpressionInvalidError);
            EXPECT_EQ(error.localizedDescription(),
                      std::string("The value \u201c") + bad + "\u201d is invalid.");
        }
    }
}

TEST(NSRegularExpression, ReplacementTemplates) {
    NSRegularExpression re("(\\w+)=(\\d+)");
    EXPECT_EQ(re.stringByReplacingMatches("a=1, b=22", "$2:$1"), "1:a, 22:b");
    // A backslash makes the dollar literal, and "$$" is left as two dollars.
    EXPECT_EQ(re.stringByReplacingMatches("a=1", "\\$1 costs $$"), "$1 costs $$");
    // With only two groups, "$12" is read as group 1 followed by a literal "2", so "a=1" becomes
    // "a=1" + "a" + "2".
    EXPECT_EQ(re.stringByReplacingMatches("a=1", "$0$12"), "a=1a2");
    EXPECT_EQ(re.stringByReplacingMatches("none here", "x"), "none here");
    EXPECT_EQ(NSRegularExpression("[\\p{P}]").stringByReplacingMatches("«Oui», dit-il!", ""),
              "Oui ditil");
}

TEST(NSRegularExpression, IllFormedTextIsMatchedWithoutHarm) {
    const std::string text = "a\xFF" "b\xE2\x82" "c";
    EXPECT_EQ(texts(NSRegularExpression("[a-c]"), text), (std::vector<std::string>{"a", "b", "c"}));
    // The stray 0xFF byte and the cut-off multibyte sequence each match the replacement character
    // once, giving two matches.
    EXPECT_EQ(NSRegularExpression("\\x{FFFD}").matches(text).size(), 2u);
}

TEST(NSRegularExpression, RunawayBacktrackingEndsTheListInsteadOfTheProcess) {
    // Nested quantifiers on a long non-matching text exhaust the bounded backtracking stack.
    const std::string text(200000, 'a');
    // The trailing "b" means the pattern cannot match; the test only asks that matches returns,
    // with at most one result.
    auto found = NSRegularExpression("(a|aa)+$").matches(text + "b");
    EXPECT_LE(found.size(), 1u);
}

TEST(NSRegularExpression, OneExpressionServesSeveralThreads) {
    const NSRegularExpression re("\\d+");
    std::string text;
    for (int i = 0; i < 2000; ++i) text += std::to_string(i) + " ";
    std::vector<std::thread> threads;
    std::vector<std::size_t> counts(8);
    for (std::size_t t = 0; t < counts.size(); ++t)
        threads.emplace_back([&, t] { counts[t] = re.matches(text).size(); });
    for (auto& t : threads) t.join();
    // The text holds the numbers 0 through 1999, each a separate run of digits, so each thread
    // finds 2000 matches.
    for (auto c : counts) EXPECT_EQ(c, 2000u);
}

}  // namespace
