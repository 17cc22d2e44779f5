/*
 * Checks the escape tables and the functions built on them. It pins each table's exact pairs in
 * order, the output of each escaping function on sample text, and that EscapeTable::apply equals
 * applyPairByPair on random text. It also shows that apply runs its pairs in sequence, so one
 * pair's output is seen by later pairs. Tables are compared through pairs(), so their order is
 * part of what is checked.
 */
#include "CorvaleKit/foundation/StringEscapeExt.h"

#include <random>

#include <gtest/gtest.h>

namespace {

using corvale::EscapePair;

const std::string kNul(1, '\0');

TEST(StringEscape, TablesInTheirOrder) {
    // The backslash pair comes first, so the backslashes written by later pairs such as "\t" are
    // not doubled again. The single quote maps to two backslashes and the quote.
    const std::vector<EscapePair> backslash = {
        {"\\", "\\\\"}, {kNul, "\\0"}, {"\t", "\\t"}, {"\n", "\\n"},
        {"\r", "\\r"},  {"\"", "\\\""}, {"'", "\\\\'"},
    };
    EXPECT_EQ(corvale::escapeSequences().pairs(), backslash);
    // escapeSequences1 differs only in its last pair, which maps a single quote to one backslash
    // and the quote.
    auto single = backslash;
    single.back().escaped = "\\'";
    EXPECT_EQ(corvale::escapeSequences1().pairs(), single);
    EXPECT_EQ(corvale::escapeSequencesCsv().pairs(), (std::vector<EscapePair>{{"\"", "\"\""}}));
    // XML escapes '&' before the other pairs, so the ampersands written into "&quot;" and "&lt;"
    // are not escaped again; '>' and the single quote have no pair.
    EXPECT_EQ(corvale::escapeSequencesXML().pairs(),
              (std::vector<EscapePair>{{"&", "&amp;"}, {"\"", "&quot;"}, {"<", "&lt;"}}));
}

TEST(StringEscape, Escaping) {
    using Fn = std::string (*)(std::string_view);
    struct Case {
        const char* name;
        Fn escape;
        std::string text, escaped;
    };
    // Worked: escapeChars1 on backslash-quote first doubles the backslash, then the quote pair
    // adds one more, giving three backslashes before the quote. escapeCharsXML escapes text that
    // already holds an entity a second time.
    const Case cases[] = {
        {"chars", corvale::escapeChars, "a" + kNul + "\t\\b", "a\\0\\t\\\\b"},
        {"chars", corvale::escapeChars, "it's \"x\"\r\n", "it\\\\'s \\\"x\\\"\\r\\n"},
        {"chars", corvale::escapeChars, "日本\U0001F44D", "日本\U0001F44D"},
        {"chars1", corvale::escapeChars1, "it's", "it\\'s"},
        {"chars1", corvale::escapeChars1, "\\'", "\\\\\\'"},
        {"csv", corvale::escapeCharsCsv, "say \"hi\", ok", "say \"\"hi\"\", ok"},
        {"csv", corvale::escapeCharsCsv, "a\nb'c", "a\nb'c"},
        {"xml", corvale::escapeCharsXML, "a < b & \"c\" > 'd'", "a &lt; b &amp; &quot;c&quot; > 'd'"},
        {"xml", corvale::escapeCharsXML, "&amp;", "&amp;amp;"},
        {"ffmpeg", corvale::escapeFFmpegFileName, "a\\\"b", "a\\\\\\\"b"},
        {"ffmpeg", corvale::escapeFFmpegFileName, "my \"clip\".mp4", "my \\\"clip\\\".mp4"},
        {"ffmpeg", corvale::escapeFFmpegFileName, "C:\\videos", "C:\\\\videos"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.escape(c.text), c.escaped) << c.name << ": " << c.text;
    for (Fn escape : {corvale::escapeChars, corvale::escapeChars1, corvale::escapeCharsCsv,
                      corvale::escapeCharsXML, corvale::escapeFFmpegFileName})
        EXPECT_EQ(escape(""), "");
}

// The one-pass byte map must give what running the pairs one after another gives.
TEST(StringEscape, SinglePassEqualsPairByPair) {
    const std::vector<std::string> pieces = {"a", "\\", kNul, "\t", "\n", "\r", "\"", "'", "&",
                                             "<", ">", "&amp;", "é", "\U0001F600", " "};
    // A fixed seed builds the same texts on every run, so a failing round can be replayed.
    std::mt19937 random(99);
    for (const auto* table : {&corvale::escapeSequences(), &corvale::escapeSequences1(),
                              &corvale::escapeSequencesCsv(), &corvale::escapeSequencesXML()}) {
        for (int round = 0; round < 300; ++round) {
            std::string text;
            // Each text has 0 to 39 pieces, and some pieces are multi-byte or several characters
            // long.
            for (int i = static_cast<int>(random() % 40); i > 0; --i) text += pieces[random() % pieces.size()];
            ASSERT_EQ(table->apply(text), table->applyPairByPair(text)) << round;
        }
    }
}

TEST(StringEscape, TablesWhosePairsFeedEachOtherRunInOrder) {
    // "a" becomes "b", then every "b" (also the new ones) becomes "c".
    const corvale::EscapeTable chained{{"a", "b"}, {"b", "c"}};
    // Trace: "ab" becomes "bb" after the first pair, then "cc" after the second.
    EXPECT_EQ(chained.apply("ab"), "cc");
    const corvale::EscapeTable longOriginal{{"ab", "x"}, {"x", "yy"}};
    // "abxab" becomes "xxx" after the first pair, then each "x" becomes "yy".
    EXPECT_EQ(longOriginal.apply("abxab"), "yyyyyy");
    const corvale::EscapeTable empty{};
    EXPECT_EQ(empty.apply("same"), "same");
    const corvale::EscapeTable emptyOriginal{{"", "x"}};
    // An empty original changes nothing.
    EXPECT_EQ(emptyOriginal.apply("same"), "same");
}

}  // namespace
