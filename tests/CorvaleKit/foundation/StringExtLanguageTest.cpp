/*
 * Checks the language-aware text helpers. They split text into sentences and into word tokens,
 * collect regular-expression matches, read markdown into attributed text with style runs, and add
 * markdown hard line breaks. Each helper is fed empty, non-Latin and emoji text as well as plain
 * English.
 */
#include <gtest/gtest.h>

#include "CorvaleKit/foundation/StringExt.h"

namespace {

using Texts = std::vector<std::string>;

TEST(StringExtLanguage, Sentences) {
    // The space after a sentence's end mark stays with that sentence, so the pieces join back into
    // the input.
    EXPECT_EQ(corvale::sysGetLanguageSentence("The cat sat. The dog ran!"),
              (Texts{"The cat sat. ", "The dog ran!"}));
    EXPECT_EQ(corvale::sysGetLanguageSentence("猫が座った。犬が走った。"), (Texts{"猫が座った。", "犬が走った。"}));
    EXPECT_EQ(corvale::sysGetLanguageSentence("No end mark"), (Texts{"No end mark"}));
    // Empty text yields no sentence at all, not one empty sentence.
    EXPECT_EQ(corvale::sysGetLanguageSentence(""), Texts{});
}

TEST(StringExtLanguage, WordsIncludeBlanksAndPunctuation) {
    EXPECT_EQ(corvale::sysGetLanguageWords("Hello, world!"), (Texts{"Hello", ",", " ", "world", "!"}));
    EXPECT_EQ(corvale::sysGetLanguageWords("שלום, עולם"), (Texts{"שלום", ",", " ", "עולם"}));
    EXPECT_EQ(corvale::sysGetLanguageWords(""), Texts{});
    // Every byte lands in some token, so joining the tokens rebuilds the text, including the emoji
    // with its skin-tone modifier.
    std::string joined;
    for (const auto& w : corvale::sysGetLanguageWords("東京は晴れ 👍🏽 ok")) joined += w;
    EXPECT_EQ(joined, "東京は晴れ 👍🏽 ok");
}

TEST(StringExtLanguage, RegularExpressionMatches) {
    EXPECT_EQ(corvale::matches("a1b22 c333", "\\d+"), (Texts{"1", "22", "333"}));
    EXPECT_EQ(corvale::matches("👨‍👩‍👧 12 日本 345", "\\d+"), (Texts{"12", "345"}));
    EXPECT_EQ(corvale::matches("no digits", "\\d+"), Texts{});
    // On empty text ".*" matches once with an empty match, so the result holds one empty string.
    EXPECT_EQ(corvale::matches("", ".*"), (Texts{""}));

    // An invalid pattern yields no matches and prints a message to standard output, which is
    // captured here to check its exact text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(corvale::matches("a(b)", "(b"), Texts{});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid regex: The value \u201c(b\u201d is invalid.\n");
}

TEST(StringExtLanguage, Markdown) {
    for (std::string plain : {"plain text", "日本語", ""}) {
        auto parsed = corvale::markdownToAttributed(plain);
        EXPECT_EQ(parsed.string(), plain);
    }
    auto styled = corvale::markdownToAttributed("a **b**");
    EXPECT_EQ(styled.string(), "a b");
    // The plain "a " and the emphasized "b" form the two runs.
    ASSERT_EQ(styled.runs().size(), 2u);
    EXPECT_TRUE(styled.runs()[1].attributes.has(sys::InlineIntent::stronglyEmphasized));

    auto failed = corvale::markdownToAttributed("bad \xFF byte");
    // rfind at position 0 tests that the text starts with the prefix.
    EXPECT_EQ(failed.string().rfind("Error parsing markdown: ", 0), 0u) << failed.string();
    ASSERT_EQ(failed.runs().size(), 1u);
    EXPECT_EQ(failed.runs()[0].attributes, sys::AttributeContainer{});
}

TEST(StringExtLanguage, FixMarkdownNewLines) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\nb", "a  \nb"},
        {"a  \nb", "a  \nb"},
        {"a\n\nb", "a  \n  \nb"},
        {"no break", "no break"},
        {"", ""},
    };
    for (const auto& [text, fixed] : cases) {
        EXPECT_EQ(corvale::fixMarkdownNewLines(text), fixed) << text;
        // Running fixMarkdownNewLines on its own output changes nothing, so applying it twice is
        // harmless.
        EXPECT_EQ(corvale::fixMarkdownNewLines(fixed), fixed) << text;
    }
    // The hard breaks survive markdown reading as line breaks.
    EXPECT_EQ(corvale::markdownToAttributed(corvale::fixMarkdownNewLines("one\ntwo")).string(), "one\ntwo");
}

}  // namespace
