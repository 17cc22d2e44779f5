/*
 * Tests the grapheme-aware string helpers in two ways: against samples whose character splits are
 * written out by hand, and against ICU's character break iterator on random mixed text. Every
 * position-based helper must agree with the hand-made split. This holds even for counts below zero
 * or past the end, which clamp. The remaining tests pin case mapping, whitespace, trimming,
 * separators, replacement, percent encoding, validity and hashing to fixed outputs.
 */
#include "System/Foundation/StringUnicode.h"

#include <random>

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace {

using sys::CharacterSet;

// Texts that exercise the character rules; each is listed with its characters.
struct Sample {
    const char* name;
    std::string text;
    // The expected characters, in order. Joined together they must equal text, because the drop
    // and offset checks cut text at the byte length of joined characters.
    std::vector<std::string> characters;
};

// Built once, on the first call, as a function-local static, and shared by both tests that loop
// over it.
const std::vector<Sample>& samples() {
    // Most samples hold characters made of several scalars: CR LF, combining marks, joiner
    // sequences, skin-tone modifiers, flag pairs, a prepended sign before a digit and a jamo
    // syllable. LF followed by CR stays two characters.
    static const std::vector<Sample> all = {
        {"empty", "", {}},
        {"ascii", "abc", {"a", "b", "c"}},
        {"crlf is one", "a\r\nb", {"a", "\r\n", "b"}},
        {"lf cr are two", "\n\r", {"\n", "\r"}},
        {"combining acute", "cafe\u0301!", {"c", "a", "f", "e\u0301", "!"}},
        {"two marks", "a\u0301\u0302b", {"a\u0301\u0302", "b"}},
        {"family with zwj",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466x",
         {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", "x"}},
        {"skin tone", "\U0001F44D\U0001F3FD\U0001F44D", {"\U0001F44D\U0001F3FD", "\U0001F44D"}},
        {"flags", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7",
         {"\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7"}},
        {"cjk", "日本語", {"日", "本", "語"}},
        {"hebrew with points", "שָׁלוֹם", {"שָׁ", "ל", "וֹ", "ם"}},
        {"arabic", "مرحبا", {"م", "ر", "ح", "ب", "ا"}},
        {"prepend joins the digit", "x\u06001", {"x", "\u06001"}},
        {"hangul jamo", "\u1100\u1161\u11A8a", {"\u1100\u1161\u11A8", "a"}},
    };
    return all;
}

TEST(StringUnicode, CharactersAndCounts) {
    for (const auto& s : samples()) {
        SCOPED_TRACE(s.name);
        auto got = sys::characters(s.text);
        // The result is copied into a vector of strings so it compares element by element with the
        // expected list.
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), s.characters);
        EXPECT_EQ(sys::characterCount(s.text), s.characters.size());
    }
}

TEST(StringUnicode, PrefixSuffixDropAndIndexAgreeWithTheCharacters) {
    for (const auto& s : samples()) {
        SCOPED_TRACE(s.name);
        const auto n = static_cast<std::ptrdiff_t>(s.characters.size());
        // k runs two past each end, and c is k clamped into [0, n]. For "abc", k = -2 gives c = 0
        // with empty head and tail; k = 5 gives c = 3, and both become the whole text.
        for (std::ptrdiff_t k = -2; k <= n + 2; ++k) {
            const std::ptrdiff_t c = std::clamp<std::ptrdiff_t>(k, 0, n);
            std::string head, tail;
            for (std::ptrdiff_t i = 0; i < c; ++i) head += s.characters[i];
            for (std::ptrdiff_t i = n - c; i < n; ++i) tail += s.characters[i];
            EXPECT_EQ(sys::prefix(s.text, k), head) << k;
            EXPECT_EQ(sys::suffix(s.text, k), tail) << k;
            // dropFirst must leave exactly the bytes after head, and dropLast exactly those before
            // tail. characterOffset must equal head's byte length.
            EXPECT_EQ(sys::dropFirst(s.text, k), s.text.substr(head.size())) << k;
            EXPECT_EQ(sys::dropLast(s.text, k), s.text.substr(0, s.text.size() - tail.size())) << k;
            EXPECT_EQ(sys::characterOffset(s.text, k), head.size()) << k;
            auto at = sys::characterAt(s.text, k);
            // characterAt is the one helper that does not clamp: it yields a value only when 0 <=
            // k < n.
            if (k >= 0 && k < n) EXPECT_EQ(at, s.characters[k]) << k;
            else EXPECT_FALSE(at) << k;
        }
    }
}

TEST(StringUnicode, SubstringClipsToTheText) {
    // Four characters in all, and the second and third are each two scalars long. So start 3 is
    // the last character and start 4 is just past the end.
    const std::string text = "a\U0001F44D\U0001F3FDe\u0301日";
    EXPECT_EQ(sys::substring(text, 1, 2), "\U0001F44D\U0001F3FDe\u0301");
    EXPECT_EQ(sys::substring(text, 3, 10), "日");
    EXPECT_EQ(sys::substring(text, 4, 1), "");
    EXPECT_EQ(sys::substring(text, 9, 1), "");
    // A negative start is clamped to 0 before the length applies, giving "a". A negative length
    // gives empty text.
    EXPECT_EQ(sys::substring(text, -3, 1), "a");
    EXPECT_EQ(sys::substring(text, 1, -1), "");
}

// The ASCII shortcuts must give exactly the boundaries ICU's rules give, wherever ASCII meets
// marks, joiners, prepended signs, CR and LF.
TEST(StringUnicode, ShortcutsMatchTheFullRulesOnMixedText) {
    // Besides ASCII, the pieces include marks, joiners, modifiers, prepended signs, several
    // scripts, an invalid byte and a truncated sequence. Random joins therefore put ASCII next to
    // every kind of boundary.
    const std::vector<std::string> pieces = {
        "a", "Z", "1", " ", "\r", "\n", "\u0301", "\u200D", "\U0001F44D", "\U0001F3FD",
        "\U0001F1E9", "\u0600", "日", "ש", "\u05B8", "\u0915", "\u094D", "\u1100", "\u1161",
        "\xFF", "\xE2\x82", "\u2764", "\uFE0F"};
    // A fixed seed gives the same 2000 texts on every run. The round number is streamed with each
    // assertion, so a failure can be reproduced.
    std::mt19937 random(20240611);
    UErrorCode status = U_ZERO_ERROR;
    // ICU's root-locale character iterator serves as the reference answer.
    std::unique_ptr<icu::BreakIterator> reference(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];

        // The UText wraps the current text and is closed at the end of the round, before text is
        // rebuilt.
        UText utext = UTEXT_INITIALIZER;
        utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
        reference->setText(&utext, status);
        std::vector<std::string> expected;
        // Each pair of consecutive boundaries b and e marks off one character. The loop stops when
        // next returns DONE, so empty text yields no characters.
        for (int32_t b = reference->first(), e = reference->next(); e != icu::BreakIterator::DONE;
             b = e, e = reference->next())
            expected.push_back(text.substr(b, e - b));
        utext_close(&utext);

        auto got = sys::characters(text);
        // ASSERT stops at the first round that disagrees, so only one bad text is reported.
        ASSERT_EQ(std::vector<std::string>(got.begin(), got.end()), expected) << round;
        const auto n = static_cast<std::ptrdiff_t>(expected.size());
        std::string tail;
        // tail grows from the back by one expected character per step, so suffix is compared for
        // every length from 1 to n.
        for (std::ptrdiff_t k = 1; k <= n; ++k) {
            tail = expected[n - k] + tail;
            ASSERT_EQ(sys::suffix(text, k), tail) << round << " " << k;
        }
    }
}

TEST(StringUnicode, EnumerationStopsWhenAsked) {
    std::vector<std::string> seen;
    // The callback returns whether to go on. After the third character, seen.size() is 3 and it
    // returns false, so c and d are never visited.
    sys::enumerateCharacters("ab\U0001F44D\U0001F3FDcd", [&](std::string_view c) {
        seen.emplace_back(c);
        return seen.size() < 3;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "\U0001F44D\U0001F3FD"}));
}

TEST(StringUnicode, CaseMappingIsLocaleNeutral) {
    struct Case {
        std::string text, upper, lower, capitalized;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {"hello world", "HELLO WORLD", "hello world", "Hello World"},
        {"hELLO wORLD", "HELLO WORLD", "hello world", "Hello World"},
        {"straße", "STRASSE", "straße", "Straße"},
        {"élan vital", "ÉLAN VITAL", "élan vital", "Élan Vital"},
        {"istanbul", "ISTANBUL", "istanbul", "Istanbul"},
        {"İ", "İ", "i\u0307", "İ"},
        {"ΣΑΣ", "ΣΑΣ", "σας", "Σας"},
        {"ǆemal", "ǄEMAL", "ǆemal", "ǅemal"},
        {"don't stop-now", "DON'T STOP-NOW", "don't stop-now", "Don't Stop-now"},
        {"  two\tblanks\n", "  TWO\tBLANKS\n", "  two\tblanks\n", "  Two\tBlanks\n"},
        {"'quoted", "'QUOTED", "'quoted", "'quoted"},
        {"日本 語", "日本 語", "日本 語", "日本 語"},
        {"e\u0301cole", "E\u0301COLE", "e\u0301cole", "E\u0301cole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sys::uppercased(c.text), c.upper);
        EXPECT_EQ(sys::lowercased(c.text), c.lower);
        EXPECT_EQ(sys::capitalized(c.text), c.capitalized);
    }
}

TEST(StringUnicode, WhitespaceCharacters) {
    // A space followed by a combining mark still counts as whitespace. Empty text, zero-width
    // space and U+FEFF do not.
    for (std::string c : {" ", "\t", "\n", "\r\n", "\u00A0", "\u3000", "\u2028", "\u0085", " \u0301"})
        EXPECT_TRUE(sys::isWhitespace(c)) << c;
    for (std::string c : {"", "a", "\u200B", "\uFEFF", "_"}) EXPECT_FALSE(sys::isWhitespace(c)) << c;
}

TEST(StringUnicode, Trimming) {
    struct Case {
        std::string text;
        const CharacterSet& set;
        std::string trimmed;
    };
    const auto& wn = CharacterSet::whitespacesAndNewlines();
    const auto& w = CharacterSet::whitespaces();
    // Invalid or truncated UTF-8 at either end is never trimmed and stops trimming there.
    // whitespaces leaves newlines, so "\n x \n" stays unchanged.
    const Case cases[] = {
        {"", wn, ""},
        {"   ", wn, ""},
        {"  a b \n\t", wn, "a b"},
        {"\u3000x\u00A0", wn, "x"},
        {"\u0085x\u2029\r\n", wn, "x"},
        {"\u200Bx", wn, "\u200Bx"},
        {"\n x \n", w, "\n x \n"},
        {"\t x\t", w, "x"},
        {"\xFF x \xFF", wn, "\xFF x \xFF"},
        {" \xE2\x82", wn, "\xE2\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(sys::trimmingCharacters(c.text, c.set), c.trimmed) << c.text;
}

TEST(StringUnicode, ComponentsSplitAtEverySeparatorScalar) {
    using V = std::vector<std::string_view>;
    const auto& nl = CharacterSet::newlines();
    // Every separator scalar splits on its own. CR LF therefore leaves an empty piece between
    // them, a trailing separator adds a trailing empty piece, and empty input gives one empty
    // piece.
    EXPECT_EQ(sys::components("", nl), V{""});
    EXPECT_EQ(sys::components("a\r\nb", nl), (V{"a", "", "b"}));
    EXPECT_EQ(sys::components("a\u2028b\n", nl), (V{"a", "b", ""}));
    EXPECT_EQ(sys::components("no break", nl), V{"no break"});
}

TEST(StringUnicode, ReplacingOccurrencesIsLiteralAndSinglePass) {
    // Inserted text is never searched again, so "aaa" becomes six a's and does not loop. Matches
    // are taken left to right without overlap. Matching is case-sensitive, and an empty target
    // changes nothing.
    EXPECT_EQ(sys::replacingOccurrences("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(sys::replacingOccurrences("abcabc", "bc", ""), "aa");
    EXPECT_EQ(sys::replacingOccurrences("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(sys::replacingOccurrences("Abc", "a", "x"), "Abc");
    EXPECT_EQ(sys::replacingOccurrences("abc", "", "x"), "abc");
    EXPECT_EQ(sys::replacingOccurrences("", "a", "x"), "");
}

TEST(StringUnicode, PercentEncoding) {
    const auto& query = CharacterSet::urlQueryAllowed();
    // Allowed query characters such as &, =, / and ? pass through. Space, %, # and every byte of a
    // non-ASCII scalar become %XX. Invalid UTF-8 makes the whole result nullopt.
    EXPECT_EQ(sys::addingPercentEncoding("a b&c=d/é?", query), "a%20b&c=d/%C3%A9?");
    EXPECT_EQ(sys::addingPercentEncoding("100%#", query), "100%25%23");
    EXPECT_EQ(sys::addingPercentEncoding("\U0001F600", query), "%F0%9F%98%80");
    EXPECT_EQ(sys::addingPercentEncoding("", query), "");
    EXPECT_EQ(sys::addingPercentEncoding("a\xFF", query), std::nullopt);

    // + is left alone. Bad hex, a % with fewer than two digits after it, and bytes that decode to
    // invalid UTF-8 all give nullopt.
    EXPECT_EQ(sys::removingPercentEncoding("%C3%A9t%C3%A9"), "été");
    EXPECT_EQ(sys::removingPercentEncoding("a+b"), "a+b");
    EXPECT_EQ(sys::removingPercentEncoding("%zz"), std::nullopt);
    EXPECT_EQ(sys::removingPercentEncoding("50%"), std::nullopt);
    EXPECT_EQ(sys::removingPercentEncoding("%FF"), std::nullopt);
}

TEST(StringUnicode, ValidityAndASCII) {
    EXPECT_TRUE(sys::isValidUTF8(""));
    EXPECT_TRUE(sys::isValidUTF8("plain ascii text, longer than eight bytes"));
    EXPECT_TRUE(sys::isValidUTF8("日本\U0001F600"));
    // Each of these inputs breaks a different UTF-8 rule, so each must be rejected on its own.
    for (std::string bad : {"\xFF", "a\xC0\x80", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(sys::isValidUTF8(bad));
    EXPECT_TRUE(sys::isASCII("abcdefghijklmnop"));
    // The only non-ASCII bytes come last, so a check that stops short of the tail would pass
    // wrongly.
    EXPECT_FALSE(sys::isASCII("abcdefghijklmnoé"));
}

TEST(StringUnicode, HashIsFixedAcrossRuns) {
    // FNV-1a 64 reference values: the same in every process, unlike std::hash.
    EXPECT_EQ(static_cast<uint64_t>(sys::stringHash("")), 0xcbf29ce484222325ULL);
    EXPECT_EQ(static_cast<uint64_t>(sys::stringHash("a")), 0xaf63dc4c8601ec8cULL);
    // The hash must depend only on the bytes and their order, whether they come as a literal or as
    // a std::string.
    EXPECT_EQ(sys::stringHash("日本"), sys::stringHash(std::string("日本")));
    EXPECT_NE(sys::stringHash("ab"), sys::stringHash("ba"));
}

}  // namespace
