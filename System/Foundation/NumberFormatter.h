#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "System/Foundation/Locale.h"

namespace sys {

// Formats numbers in a locale: plain, with grouping, or as a percentage. Rounds half to
// even on the decimal value the number reads as (0.125 is taken as 0.125, not as the binary
// fraction just above it). Digit limits left unset follow the style. A const formatter may
// be shared between threads.
class NumberFormatter {
public:
    // The platform's raw values. none: no grouping, no fraction digits unless asked for;
    // decimal: grouping, up to three fraction digits; percent: the number times 100 with
    // the locale's percent sign.
    enum class Style { none = 0, decimal = 1, percent = 3 };

    NumberFormatter();

    Style numberStyle() const { return style_; }
    void setNumberStyle(Style style) { style_ = style; }
    const Locale& locale() const { return locale_; }
    void setLocale(Locale locale) { locale_ = std::move(locale); }

    // Below the minimum, zeros fill the integer part; above the maximum the highest digits
    // are cut off (1234 with at most three integer digits shows as 234).
    void setMinimumIntegerDigits(int digits) { minimumIntegerDigits_ = digits; }
    void setMaximumIntegerDigits(int digits) { maximumIntegerDigits_ = digits; }
    void setMinimumFractionDigits(int digits) { minimumFractionDigits_ = digits; }
    void setMaximumFractionDigits(int digits) { maximumFractionDigits_ = digits; }
    void setUsesGroupingSeparator(bool uses) { usesGrouping_ = uses; }

    // nullopt when ICU cannot format the number (it never should for a finite one).
    std::optional<std::string> string(double number) const;
    std::optional<std::string> string(std::int64_t number) const;

private:
    template <class Format>
    std::optional<std::string> format(Format&& formatNumber) const;

    Style style_ = Style::none;
    Locale locale_;
    std::optional<int> minimumIntegerDigits_;
    std::optional<int> maximumIntegerDigits_;
    std::optional<int> minimumFractionDigits_;
    std::optional<int> maximumFractionDigits_;
    std::optional<bool> usesGrouping_;
};

}  // namespace sys
