/*
 * Splits a byte range of the tagger's string into tokens: ICU word or sentence breaks, its own
 * paragraph scan, or the whole range as one token. Each token is classified by its scalars, and
 * kinds the options omit are dropped. The rest go to the block with byte ranges in the full
 * string. Word tokens get a tag only when the Language scheme was given to the constructor and is
 * the one asked for; the tag is guessed from the first scalar whose script maps to one language.
 * Every splitter feeds the same emit callback and stops as soon as it returns false.
 */
#include "System/Foundation/NLTagger.h"

#include <climits>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "System/Base/Fatal.h"

namespace sys {

namespace {

// The kind a token is sorted into; each kind maps to exactly one omit option.
enum class TokenKind { word, whitespace, punctuation, other };

// Scalars of a token, each handed to `f`; invalid bytes come as U+FFFD.
template <class F>
void forEachScalar(std::string_view text, F&& f) {
    // U8_NEXT_OR_FFFD works on signed 64-bit indices here, so the size is converted once and i
    // advances by each scalar's byte length.
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto n = static_cast<std::int64_t>(text.size());
    std::int64_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT_OR_FFFD(s, i, n, c);
        f(c);
    }
}

TokenKind classify(std::string_view token) {
    bool allSpace = true;
    bool allPunctuation = true;
    bool letterOrDigit = false;
    forEachScalar(token, [&](UChar32 c) {
        if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) allSpace = false;
        if (!u_ispunct(c)) allPunctuation = false;
        if (u_isalnum(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) letterOrDigit = true;
    });
    // A letter or digit anywhere wins. "a," is a word, while ", " is neither all blank nor all
    // punctuation and falls to other.
    if (letterOrDigit) return TokenKind::word;
    if (allSpace) return TokenKind::whitespace;
    if (allPunctuation) return TokenKind::punctuation;
    return TokenKind::other;
}

bool omitted(TokenKind kind, NLTagger::Options options) {
    switch (kind) {
    case TokenKind::word: return options & NLTagger::omitWords;
    case TokenKind::whitespace: return options & NLTagger::omitWhitespace;
    case TokenKind::punctuation: return options & NLTagger::omitPunctuation;
    case TokenKind::other: return options & NLTagger::omitOther;
    }
    return false;
}

// The language of the first scalar whose script belongs to one language only.
std::string languageOf(std::string_view token) {
    std::string language;
    forEachScalar(token, [&](UChar32 c) {
        // Once a language is set, later scalars are skipped; forEachScalar itself cannot stop
        // early.
        if (!language.empty()) return;
        UErrorCode status = U_ZERO_ERROR;
        // Scripts shared by many languages, such as Latin, Cyrillic, Han and Arabic, hit default
        // and the search goes on. So "日本語" gives "und", while any kana in the token gives "ja".
        switch (uscript_getScript(c, &status)) {
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA: language = "ja"; break;
        case USCRIPT_HANGUL: language = "ko"; break;
        case USCRIPT_THAI: language = "th"; break;
        case USCRIPT_GREEK: language = "el"; break;
        case USCRIPT_HEBREW: language = "he"; break;
        case USCRIPT_ARMENIAN: language = "hy"; break;
        case USCRIPT_GEORGIAN: language = "ka"; break;
        case USCRIPT_KHMER: language = "km"; break;
        case USCRIPT_LAO: language = "lo"; break;
        case USCRIPT_MYANMAR: language = "my"; break;
        case USCRIPT_SINHALA: language = "si"; break;
        case USCRIPT_TAMIL: language = "ta"; break;
        case USCRIPT_TELUGU: language = "te"; break;
        case USCRIPT_KANNADA: language = "kn"; break;
        case USCRIPT_MALAYALAM: language = "ml"; break;
        case USCRIPT_GUJARATI: language = "gu"; break;
        case USCRIPT_GURMUKHI: language = "pa"; break;
        default: break;
        }
    });
    return language.empty() ? NLLanguageUndetermined : language;
}

// Boundaries of ICU's word or sentence rules over `text`, each piece handed to `emit`
// (start, end); emit returns false to stop.
template <class F>
void breakWithICU(std::string_view text, NLTokenUnit unit, F&& emit) {
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the segmentation language-neutral.
    std::unique_ptr<icu::BreakIterator> it(
        unit == NLTokenUnit::word
            ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
            : icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    // Without break rules no word or sentence split is possible, so the process ends.
    if (U_FAILURE(status) || !it) fatal("ICU break rules are missing");
    UText utext = UTEXT_INITIALIZER;
    // The UText reads the UTF-8 bytes in place, so the iterator's positions are byte offsets into
    // text, as emit expects.
    utext_openUTF8(&utext, text.data(), static_cast<std::int64_t>(text.size()), &status);
    it->setText(&utext, status);
    if (U_SUCCESS(status)) {
        // first() is the start of the text and each next() the following boundary, so the pieces
        // are consecutive and cover the text. For example, "Hi there" yields (0,2), (2,3) and
        // (3,8).
        std::int32_t start = it->first();
        for (std::int32_t end = it->next(); end != icu::BreakIterator::DONE;
             start = end, end = it->next()) {
            if (!emit(static_cast<std::size_t>(start), static_cast<std::size_t>(end))) break;
        }
    }
    // Closed on every path, including after a failed setText.
    utext_close(&utext);
}

// Paragraphs end after a line feed, a carriage return (CR LF together), U+0085 or U+2029.
template <class F>
void breakParagraphs(std::string_view text, F&& emit) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        // end stays 0 when the byte at i starts no separator; a real end always lies past i, so 0
        // cannot be mistaken for one.
        std::size_t end = 0;
        // CR LF is taken as a single separator, so no empty paragraph appears between the two
        // bytes.
        if (text[i] == '\n') end = i + 1;
        else if (text[i] == '\r') end = (i + 1 < text.size() && text[i + 1] == '\n') ? i + 2 : i + 1;
        else if (text.compare(i, 2, "\xC2\x85") == 0) end = i + 2;
        else if (text.compare(i, 3, "\xE2\x80\xA9") == 0) end = i + 3;
        if (end == 0) {
            ++i;
            continue;
        }
        // The separator stays in the paragraph it ends: "a\nb" gives (0,2) here and (2,3) from the
        // tail check below.
        if (!emit(start, end)) return;
        start = i = end;
    }
    // Text after the last separator is a final paragraph; a text that ends in a separator gets no
    // extra empty one.
    if (start < text.size()) emit(start, text.size());
}

}  // namespace

NLTagger::NLTagger(std::vector<std::string> tagSchemes) : tagSchemes_(std::move(tagSchemes)) {}

void NLTagger::enumerateTags(TextRange range, NLTokenUnit unit, std::string_view scheme,
                             Options options, const Block& block) const {
    // A not-found range, or one starting at or past the end of the string, enumerates nothing.
    if (!range.isFound() || range.location >= string_.size()) return;
    const std::size_t base = range.location;
    // The length is clipped to what remains: with a 10-byte string, location 8 and length 5 become
    // bytes 8 to 10.
    const std::string_view text =
        std::string_view(string_).substr(base, std::min(range.length, string_.size() - base));
    if (text.empty()) return;

    bool schemeLoaded = false;
    // The scheme must be one the tagger was built with; otherwise tokens still come, all without a
    // tag.
    for (const auto& s : tagSchemes_) schemeLoaded = schemeLoaded || s == scheme;
    const bool tagLanguage = schemeLoaded && scheme == NLTagSchemeLanguage;

    // start and end are relative to text; base turns them back into positions in string_.
    auto emit = [&](std::size_t start, std::size_t end) {
        const std::string_view token = text.substr(start, end - start);
        const TokenKind kind = classify(token);
        // Returning true for an omitted token continues the enumeration rather than stopping it.
        if (omitted(kind, options)) return true;
        std::optional<std::string> tag;
        // Whitespace, punctuation and other tokens keep nullopt even under the language scheme.
        if (tagLanguage && kind == TokenKind::word) tag = languageOf(token);
        return block(tag, TextRange{base + start, end - start});
    };

    // ICU's break iterators count in 32-bit positions; a longer text is one token.
    if (unit == NLTokenUnit::document || text.size() > INT32_MAX) emit(0, text.size());
    else if (unit == NLTokenUnit::paragraph) breakParagraphs(text, emit);
    else breakWithICU(text, unit, emit);
}

}  // namespace sys
