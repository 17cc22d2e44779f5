#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "System/Foundation/DateComponentsFormatter.h"

namespace corvale {

// Time codes of a number of seconds. Each part is truncated toward zero; NaN and infinities
// give 0 for every part.
std::int64_t hour(double seconds);         // wraps after 3600 hours, not 24
std::int64_t minute(double seconds);
std::int64_t second(double seconds);
std::int64_t millisecond(double seconds);
std::string hourMinuteSecondMS(double seconds);     // "1:02:05.500"
std::string hourMinuteSecondMSSRT(double seconds);  // "01:02:05,500", SubRip's form
std::string minuteSecondMS(double seconds);         // "2:05.500", hours dropped

// Durations in seconds through the date-components formatter; "" when it gives nothing.
std::string asString(double seconds, sys::DateComponentsFormatter::UnitsStyle style);
std::string asSecString(double seconds, sys::DateComponentsFormatter::UnitsStyle style);
std::string asStringDurationTime(double seconds);  // hours, minutes, seconds, abbreviated
std::string asPositionalTime(double seconds);       // "1:02:05", "0:00:05"
std::string asPositionalTimeShort(double seconds);  // "1h 2m 5s", "1h"

// The fraction as a percentage in "en_US" whatever the user's locale: 0.256 is "25.6%".
// One to three integer digits (higher digits are cut off); "" when nothing can be written.
std::string asPercent(double fraction, int minimumFractionDigits, int maximumFractionDigits);
std::string asPercent11(double fraction);  // one fraction digit: "50.0%"

std::string formatToString0f(double value);  // printf "%.0f"
std::string formatToString1f(double value);  // printf "%.1f"
std::string formatToString2f(double value);  // printf "%.2f"
// Rounded half away from zero at that many decimal places: 2.25 gives 2.3.
double rounded(double value, int toPlaces);
// The nearest integer, ties to even; nullopt for NaN, infinities and values beyond 64 bits.
std::optional<std::int64_t> toInt(double value);
// The shortest text in the current locale without trailing zeros: 1.50 is "1.5", 2.0 is "2".
std::string removeZerosFromEnd(double value);

// The two duration formatters made once per process and shared, read-only, by every thread.
struct DoubleExt {
    struct DateComponents {
        // Hours, minutes, seconds; positional; zero units padded.
        static const sys::DateComponentsFormatter& positional();
        // Hours, minutes, seconds; abbreviated; zero units dropped.
        static const sys::DateComponentsFormatter& abbreviated();
    };
};

}  // namespace corvale
