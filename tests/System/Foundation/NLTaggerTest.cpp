/*
 * Tests NLTagger splitting text into words, sentences, paragraphs or one document, along with the
 * omit options, per-token language tags, range clipping and early stopping. The tagged helper
 * makes a fresh tagger, sets the text and enumerates the language scheme over a range. It records
 * each token's text, sliced by TextRange::of, together with its tag. Word tokens include blanks
 * and punctuation unless omitted, so joining them gives back the text.
 */
#include "System/Foundation/NLTagger.h"

#include <gtest/gtest.h>

namespace {

using sys::NLTagger;
using sys::NLTokenUnit;
using Tokens = std::vector<std::string>;

struct Tagged {
    std::string text;
    std::optional<std::string> tag;
    bool operator==(const Tagged&) const = default;
};

// schemes is what the tagger is made with, while enumeration always asks for the language scheme,
// so passing another scheme shows tags being withheld. The range defaults to wholeRange.
std::vector<Tagged> tagged(const std::string& text, NLTokenUnit unit, NLTagger::Options options = 0,
                           std::vector<std::string> schemes = {sys::NLTagSchemeLanguage},
                           std::optional<sys::TextRange> range = std::nullopt) {
    NLTagger tagger(std::move(schemes));
    tagger.setString(text);
    std::vector<Tagged> out;
    tagger.enumerateTags(range.value_or(tagger.wholeRange()), unit, sys::NLTagSchemeLanguage, options,
                         [&](const std::optional<std::string>& tag, sys::TextRange r) {
                             out.push_back({std::string(r.of(tagger.string())), tag});
                             // Returning true asks for the next token.
                             return true;
                         });
    return out;
}

Tokens tokens(const std::string& text, NLTokenUnit unit, NLTagger::Options options = 0) {
    Tokens out;
    for (auto& t : tagged(text, unit, options)) out.push_back(t.text);
    return out;
}

TEST(NLTagger, WordsKeepBlanksAndPunctuation) {
    struct Case {
        std::string text;
        Tokens words;
    };
    // A run of blanks stays one token, an apostrophe stays inside a word, and a hyphen splits.
    // 3.14 stays whole, and an emoji with its variation selector is one token.
    const Case cases[] = {
        {"", {}},
        {"Hello, world! 42 apples.",
         {"Hello", ",", " ", "world", "!", " ", "42", " ", "apples", "."}},
        {"a  b", {"a", "  ", "b"}},
        {"don't stop", {"don't", " ", "stop"}},
        {"e-mail 3.14", {"e", "-", "mail", " ", "3.14"}},
        {"I \u2764\uFE0F you", {"I", " ", "\u2764\uFE0F", " ", "you"}},
        {"שלום עולם", {"שלום", " ", "עולם"}},
        {"line\nnext", {"line", "\n", "next"}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text, NLTokenUnit::word), c.words) << c.text;
}

TEST(NLTagger, WordTokensJoinBackIntoTheText) {
    for (std::string text : {"今日は良い天気ですね。", "ภาษาไทยง่ายนิดเดียว", "مرحبا بالعالم!",
                             "👨‍👩‍👧 family, 🇩🇪 flag", "e\u0301te\u0301 \r\n next"}) {
        auto words = tokens(text, NLTokenUnit::word);
        std::string joined;
        for (auto& w : words) {
            EXPECT_FALSE(w.empty());
            joined += w;
        }
        EXPECT_EQ(joined, text);
        EXPECT_GT(words.size(), 2u) << text;  // scripts without blanks are split by dictionary
    }
}

TEST(NLTagger, OmitOptions) {
    const std::string text = "Hi, you!";
    EXPECT_EQ(tokens(text, NLTokenUnit::word, NLTagger::omitWhitespace | NLTagger::omitPunctuation),
              (Tokens{"Hi", "you"}));
    EXPECT_EQ(tokens(text, NLTokenUnit::word, NLTagger::omitWords), (Tokens{",", " ", "!"}));
    // omitOther drops the symbol that is neither word, blank nor punctuation.
    EXPECT_EQ(tokens("a \u2764 b", NLTokenUnit::word, NLTagger::omitOther | NLTagger::omitWhitespace),
              (Tokens{"a", "b"}));
}

TEST(NLTagger, SentencesParagraphsAndDocument) {
    // Sentence and paragraph tokens keep their trailing blanks and terminators, including \r\n and
    // U+2029.
    EXPECT_EQ(tokens("Hello there. How are you? Fine!", NLTokenUnit::sentence),
              (Tokens{"Hello there. ", "How are you? ", "Fine!"}));
    EXPECT_EQ(tokens("今日は晴れ。明日は雨。", NLTokenUnit::sentence), (Tokens{"今日は晴れ。", "明日は雨。"}));
    EXPECT_EQ(tokens("", NLTokenUnit::sentence), Tokens{});
    EXPECT_EQ(tokens("a\nb\r\nc\u2029d", NLTokenUnit::paragraph), (Tokens{"a\n", "b\r\n", "c\u2029", "d"}));
    EXPECT_EQ(tokens("a\nb", NLTokenUnit::document), (Tokens{"a\nb"}));
}

TEST(NLTagger, LanguageTagsFollowTheScript) {
    // Tags follow the script: Latin and Han give "und", Greek gives el, kana ja and Hangul ko, and
    // punctuation gets no tag.
    EXPECT_EQ(tagged("hello γειά こんにちは 안녕 東京.", NLTokenUnit::word, NLTagger::omitWhitespace),
              (std::vector<Tagged>{{"hello", "und"}, {"γειά", "el"}, {"こんにちは", "ja"},
                                   {"안녕", "ko"}, {"東京", "und"}, {".", std::nullopt}}));
    // A scheme the tagger was not made for gives no tags.
    for (auto& t : tagged("hello", NLTokenUnit::word, 0, {"LexicalClass"})) EXPECT_FALSE(t.tag);
}

TEST(NLTagger, RangesAndStopping) {
    const std::string text = "Hello, world!";
    // TextRange{7, 5} covers positions 7 through 11, exactly "world", while a start past the end
    // gives nothing.
    EXPECT_EQ(tagged(text, NLTokenUnit::word, 0, {sys::NLTagSchemeLanguage}, sys::TextRange{7, 5}),
              (std::vector<Tagged>{{"world", "und"}}));
    EXPECT_TRUE(tagged(text, NLTokenUnit::word, 0, {sys::NLTagSchemeLanguage}, sys::TextRange{99, 5}).empty());
    // A range running past the end is clipped.
    EXPECT_EQ(tagged(text, NLTokenUnit::word, 0, {sys::NLTagSchemeLanguage}, sys::TextRange{12, 50}).size(), 1u);

    NLTagger tagger({sys::NLTagSchemeLanguage});
    tagger.setString(text);
    int calls = 0;
    tagger.enumerateTags(tagger.wholeRange(), NLTokenUnit::word, sys::NLTagSchemeLanguage, 0,
                         [&](const auto&, sys::TextRange) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}

}  // namespace
