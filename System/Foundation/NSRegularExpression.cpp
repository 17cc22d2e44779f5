/*
 * Compiles a pattern with ICU once and keeps it in a shared Impl, so copies use the same compiled
 * pattern. Matches run over UTF-8 text without copying or converting it. Matching wraps one ICU
 * matcher over the text and yields one result per find(), each holding byte ranges for the whole
 * match and every capture group. matches, firstMatch and stringByReplacingMatches all iterate it.
 * Replacement copies the gaps between matches and expands the template for each match.
 */
#include "System/Foundation/NSRegularExpression.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "System/Foundation/Error.h"

namespace sys {

// The compiled pattern is only read after construction; matchers are made from it per call.
struct NSRegularExpression::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    // Counted once at construction from a throwaway matcher; stays 0 if that matcher cannot be
    // made.
    std::size_t groupCount = 0;
};

namespace {

std::uint32_t icuFlags(NSRegularExpression::Options options) {
    std::uint32_t flags = 0;
    if (options & NSRegularExpression::caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & NSRegularExpression::allowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
    if (options & NSRegularExpression::ignoreMetacharacters) flags |= UREGEX_LITERAL;
    if (options & NSRegularExpression::dotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    if (options & NSRegularExpression::anchorsMatchLines) flags |= UREGEX_MULTILINE;
    if (options & NSRegularExpression::useUnixLineSeparators) flags |= UREGEX_UNIX_LINES;
    if (options & NSRegularExpression::useUnicodeWordBoundaries) flags |= UREGEX_UWORD;
    return flags;
}

// A matcher over UTF-8 text read in place: ICU reports native indices, which for a UTF-8
// UText are byte offsets, so no conversion between UTF-16 and UTF-8 positions is needed.
class Matching {
public:
    Matching(const icu::RegexPattern& pattern, std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&utext_, text.data(), static_cast<std::int64_t>(text.size()), &status);
        matcher_.reset(pattern.matcher(status));
        if (U_SUCCESS(status) && matcher_) matcher_->reset(&utext_);
        // A failure opening the text or making the matcher leaves ok_ false. next() then returns
        // nullopt at once, so such input gives no matches rather than an error.
        ok_ = U_SUCCESS(status) && matcher_;
    }
    ~Matching() { utext_close(&utext_); }
    Matching(const Matching&) = delete;
    Matching& operator=(const Matching&) = delete;

    std::optional<NSTextCheckingResult> next() {
        if (!ok_) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        // Each find() continues after the previous match. After the first miss or error, ok_ stays
        // false and later calls return nothing without calling ICU again.
        if (!matcher_->find(status) || U_FAILURE(status)) {
            ok_ = false;
            return std::nullopt;
        }
        NSTextCheckingResult result;
        const std::int32_t groups = matcher_->groupCount();
        // Group 0 is the whole match, so a result has groupCount()+1 ranges: 3 for a pattern with
        // two groups.
        for (std::int32_t g = 0; g <= groups; ++g) {
            std::int64_t start = matcher_->start64(g, status);
            std::int64_t end = matcher_->end64(g, status);
            // A group that took no part reports a negative start and gets a default TextRange.
            // status is reset so that one such group does not mark the later ones.
            if (U_FAILURE(status) || start < 0) {
                result.ranges.push_back(TextRange{});
                status = U_ZERO_ERROR;
                continue;
            }
            result.ranges.push_back(
                TextRange{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
        }
        return result;
    }

private:
    UText utext_ = UTEXT_INITIALIZER;
    std::unique_ptr<icu::RegexMatcher> matcher_;
    bool ok_ = false;
};

// Appends the template with "$n" replaced by group n of the match and "\x" read as "x".
void expandTemplate(std::string& out, std::string_view templ, std::string_view text,
                    const NSTextCheckingResult& match) {
    for (std::size_t i = 0; i < templ.size(); ++i) {
        char c = templ[i];
        // A backslash copies the next byte as it is, so "\$1" gives "$1". A lone trailing
        // backslash is copied by the check below.
        if (c == '\\' && i + 1 < templ.size()) {
            out += templ[++i];
            continue;
        }
        // A '$' not followed by a digit, or at the end, is copied literally.
        if (c != '$' || i + 1 >= templ.size() || templ[i + 1] < '0' || templ[i + 1] > '9') {
            out += c;
            continue;
        }
        // Digits are taken while they still name an existing group.
        std::size_t group = static_cast<std::size_t>(templ[++i] - '0');
        while (i + 1 < templ.size() && templ[i + 1] >= '0' && templ[i + 1] <= '9') {
            std::size_t longer = group * 10 + static_cast<std::size_t>(templ[i + 1] - '0');
            // With 3 ranges (groups 0 to 2), "$12" reads group 1 followed by a literal "2". The
            // first digit is taken whatever the group count.
            if (longer >= match.numberOfRanges()) break;
            group = longer;
            ++i;
        }
        out += match.range(group).of(text);
    }
}

}  // namespace

NSRegularExpression::NSRegularExpression(std::string_view pattern, Options options)
    : pattern_(pattern), options_(options) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    auto impl = std::make_shared<Impl>();
    // The pattern is converted to ICU's UTF-16 string for compiling; matching later still reads
    // the UTF-8 text in place.
    impl->pattern.reset(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(),
                                                      static_cast<std::int32_t>(pattern.size()))),
        icuFlags(options), parseError, status));
    if (U_FAILURE(status) || !impl->pattern) {
        // A pattern that does not compile throws an Error that carries the pattern, both in its
        // description and as the invalid value.
        throw Error(NSCocoaErrorDomain, NSRegularExpressionInvalidError,
                    {{NSLocalizedDescriptionKey,
                      "The value \u201c" + pattern_ + "\u201d is invalid."},
                     {"NSInvalidValue", pattern_}});
    }
    // The group count is read from a matcher, so one is made just to ask.
    std::unique_ptr<icu::RegexMatcher> probe(impl->pattern->matcher(status));
    if (U_SUCCESS(status) && probe) impl->groupCount = static_cast<std::size_t>(probe->groupCount());
    impl_ = std::move(impl);
}

NSRegularExpression::~NSRegularExpression() = default;
// The defaulted copy shares the compiled Impl instead of compiling the pattern again.
NSRegularExpression::NSRegularExpression(const NSRegularExpression&) = default;
NSRegularExpression& NSRegularExpression::operator=(const NSRegularExpression&) = default;

std::size_t NSRegularExpression::numberOfCaptureGroups() const {
    return impl_->groupCount;
}

std::vector<NSTextCheckingResult> NSRegularExpression::matches(std::string_view text) const {
    std::vector<NSTextCheckingResult> results;
    Matching matching(*impl_->pattern, text);
    while (auto match = matching.next()) results.push_back(std::move(*match));
    return results;
}

std::optional<NSTextCheckingResult> NSRegularExpression::firstMatch(std::string_view text) const {
    // Each call gets a fresh Matching, so calls on one expression share no matcher state.
    return Matching(*impl_->pattern, text).next();
}

std::string NSRegularExpression::stringByReplacingMatches(std::string_view text,
                                                          std::string_view templ) const {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    Matching matching(*impl_->pattern, text);
    while (auto match = matching.next()) {
        const TextRange range = match->range();
        // Copies the unmatched bytes since the previous match. For "a1b2" with \d and the template
        // "<$0>", this copies "a", expands "<1>", copies "b" and expands "<2>"; the tail append
        // then adds nothing, giving "a<1>b<2>".
        out.append(text, copied, range.location - copied);
        expandTemplate(out, templ, text, *match);
        copied = range.end();
    }
    // Appends whatever follows the last match, or the whole text when nothing matched.
    out.append(text, copied);
    return out;
}

}  // namespace sys
