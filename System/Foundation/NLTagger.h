#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/TextRange.h"

namespace sys {

enum class NLTokenUnit { word, sentence, paragraph, document };

// The language tag scheme: a BCP 47 language per token.
inline constexpr const char* NLTagSchemeLanguage = "Language";
// What the language scheme answers when the script does not tell the language.
inline constexpr const char* NLLanguageUndetermined = "und";

// Splits a UTF-8 text into words, sentences or paragraphs (Unicode text segmentation through
// ICU, locale-neutral, with dictionaries for scripts written without spaces) and tags them.
//
// Word-unit enumeration reports every piece of the text: words, runs of blanks and
// punctuation, unless an omit option drops them. The language tag comes from the script
// alone: a script that one language owns (kana, hangul, Thai, Greek, ...) gives that language,
// every other word gives "und"; blanks and punctuation get no tag.
class NLTagger {
public:
    using Options = unsigned;
    static constexpr Options omitWords = 1u << 0;
    static constexpr Options omitPunctuation = 1u << 1;
    static constexpr Options omitWhitespace = 1u << 2;
    static constexpr Options omitOther = 1u << 3;
    // Accepted for source compatibility; names and contractions are not joined.
    static constexpr Options joinNames = 1u << 4;
    static constexpr Options joinContractions = 1u << 5;

    // Gets (tag or nullopt, range of the token in the tagger's string); returns false to stop.
    using Block = std::function<bool(const std::optional<std::string>& tag, TextRange range)>;

    explicit NLTagger(std::vector<std::string> tagSchemes);

    void setString(std::string text) { string_ = std::move(text); }
    const std::string& string() const { return string_; }
    const std::vector<std::string>& tagSchemes() const { return tagSchemes_; }

    // Enumerates the tokens of `unit` inside `range` (clipped to the string), in order.
    void enumerateTags(TextRange range, NLTokenUnit unit, std::string_view scheme,
                       Options options, const Block& block) const;
    // The range of the whole string.
    TextRange wholeRange() const { return TextRange{0, string_.size()}; }

private:
    std::vector<std::string> tagSchemes_;
    std::string string_;
};

}  // namespace sys
