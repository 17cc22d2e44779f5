#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/TextRange.h"

namespace sys {

// One match: the overall range first, then one range per capture group (not found when the
// group took no part in the match).
struct NSTextCheckingResult {
    std::vector<TextRange> ranges;

    TextRange range() const { return ranges.empty() ? TextRange{} : ranges.front(); }
    TextRange range(std::size_t group) const {
        return group < ranges.size() ? ranges[group] : TextRange{};
    }
    std::size_t numberOfRanges() const { return ranges.size(); }
};

// A compiled regular expression in ICU syntax, matched against UTF-8 text. Immutable once made,
// so one expression may be used from several threads at once.
class NSRegularExpression {
public:
    using Options = unsigned;
    static constexpr Options caseInsensitive = 1u << 0;
    static constexpr Options allowCommentsAndWhitespace = 1u << 1;
    static constexpr Options ignoreMetacharacters = 1u << 2;
    static constexpr Options dotMatchesLineSeparators = 1u << 3;
    static constexpr Options anchorsMatchLines = 1u << 4;
    static constexpr Options useUnixLineSeparators = 1u << 5;
    static constexpr Options useUnicodeWordBoundaries = 1u << 6;

    // Compiles the pattern; throws sys::Error (Cocoa domain, code 2048, "The value “…” is
    // invalid.") when it is not a valid expression.
    explicit NSRegularExpression(std::string_view pattern, Options options = 0);
    ~NSRegularExpression();
    NSRegularExpression(const NSRegularExpression&);
    NSRegularExpression& operator=(const NSRegularExpression&);

    const std::string& pattern() const { return pattern_; }
    Options options() const { return options_; }
    std::size_t numberOfCaptureGroups() const;

    // Every non-overlapping match, left to right. Matching that the engine has to abandon
    // (its backtracking stack is bounded) ends the list there.
    std::vector<NSTextCheckingResult> matches(std::string_view text) const;
    std::optional<NSTextCheckingResult> firstMatch(std::string_view text) const;

    // Each match replaced by `templ`, in which "$n" stands for capture group n and a backslash
    // takes the next character literally.
    std::string stringByReplacingMatches(std::string_view text, std::string_view templ) const;

    struct Impl;  // the ICU pattern, kept out of this header

private:
    std::string pattern_;
    Options options_ = 0;
    std::shared_ptr<const Impl> impl_;
};

// The error code the platform gives an invalid pattern.
inline constexpr long NSRegularExpressionInvalidError = 2048;

}  // namespace sys
