/*
 * Builds a fresh ICU number formatter on every call from the stored settings, then hands it to a
 * function supplied by each public overload, which formats one double or one integer. format()
 * fills unset limits from the style, clamps every digit count, and turns an ICU failure into
 * nullopt instead of throwing.
 */
#include "System/Foundation/NumberFormatter.h"

#include <algorithm>

#include <unicode/numberformatter.h>

#include "System/Foundation/detail/ICUSupport.h"

namespace sys {
namespace {

// ICU refuses digit counts beyond this.
constexpr int kMostDigits = 999;

// Keeps counts within what ICU accepts: -2 becomes 0 and 5000 becomes 999.
int clampDigits(int digits) {
    return std::clamp(digits, 0, kMostDigits);
}

}  // namespace

NumberFormatter::NumberFormatter() : locale_(Locale::current()) {}

template <class Format>
std::optional<std::string> NumberFormatter::format(Format&& formatNumber) const {
    using namespace icu::number;
    // Only the decimal style defaults to fraction digits (up to three); none and percent default
    // to none.
    int styleMaxFraction = style_ == Style::decimal ? 3 : 0;
    int minFraction = clampDigits(minimumFractionDigits_.value_or(0));
    int maxFraction = clampDigits(maximumFractionDigits_.value_or(styleMaxFraction));
    // A minimum above the maximum raises the maximum, as the platform's setters do.
    maxFraction = std::max(maxFraction, minFraction);

    IntegerWidth integers = IntegerWidth::zeroFillTo(clampDigits(minimumIntegerDigits_.value_or(1)));
    if (maximumIntegerDigits_) {
        // The cut-off width is never below the fill width: minimum 5 with maximum 3 keeps 5
        // digits.
        integers = integers.truncateAt(std::max(clampDigits(*maximumIntegerDigits_),
                                                clampDigits(minimumIntegerDigits_.value_or(1))));
    }
    // Grouping defaults on for decimal and percent, off for none.
    bool grouping = usesGrouping_.value_or(style_ != Style::none);

    LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::withLocale(detail::icuLocale(locale_))
            .precision(Precision::minMaxFraction(minFraction, maxFraction))
            .roundingMode(UNUM_ROUND_HALFEVEN)
            .integerWidth(integers)
            .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
    if (style_ == Style::percent) {
        // Scaling by 10^2 turns 0.25 into 25 before the locale's percent sign is added.
        formatter = formatter.unit(icu::MeasureUnit::getPercent()).scale(Scale::powerOfTen(2));
    }
    UErrorCode status = U_ZERO_ERROR;
    // The same status goes through formatting and toString, so a failure in either is caught by
    // one check.
    icu::UnicodeString out = formatNumber(formatter, status).toString(status);
    if (U_FAILURE(status)) return std::nullopt;
    return detail::toUtf8(out);
}

std::optional<std::string> NumberFormatter::string(double number) const {
    // ICU reads a double as the shortest decimal that names it, and rounds that decimal.
    return format([number](const icu::number::LocalizedNumberFormatter& f, UErrorCode& status) {
        return f.formatDouble(number, status);
    });
}

std::optional<std::string> NumberFormatter::string(std::int64_t number) const {
    return format([number](const icu::number::LocalizedNumberFormatter& f, UErrorCode& status) {
        return f.formatInt(number, status);
    });
}

}  // namespace sys
