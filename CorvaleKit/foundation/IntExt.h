#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <tuple>

#include "System/Foundation/DateComponentsFormatter.h"

namespace corvale {

// A count of milliseconds as seconds.
double msToSeconds(std::int64_t milliseconds);

// Durations in whole seconds through the date-components formatter; "" when it gives nothing.
std::string asString(std::int64_t seconds, sys::DateComponentsFormatter::UnitsStyle style);
std::string asSecString(std::int64_t seconds, sys::DateComponentsFormatter::UnitsStyle style);
std::string asStringDurationTime(std::int64_t seconds);

// Decimal digits of the value, of its magnitude when negative: 0 gives 1, 9999 gives 4,
// -120 gives 3, the largest 64-bit values give 19.
int digitCount(std::int64_t value);
// Hours, minutes and seconds of a count of seconds, each truncated (negative for negative
// counts).
std::tuple<std::int64_t, std::int64_t, std::int64_t> secondsToHoursMinutesSeconds(std::int64_t seconds);
// "05:07" below an hour, "01:00:00" from an hour on; each part at least two digits.
std::string secondsToMinutesSecondsStr(std::int64_t seconds);
// The byte count for people in the file count style: "Zero KB", "12 bytes", "1.5 MB".
std::string fileSizeStr(std::int64_t byteCount);

// Other integer types take the 64-bit forms, so asString(65, style) does not stand between
// the double and float overloads.
template <std::integral T>
    requires(!std::same_as<T, std::int64_t> && !std::same_as<T, bool>)
std::string asString(T seconds, sys::DateComponentsFormatter::UnitsStyle style) {
    return asString(static_cast<std::int64_t>(seconds), style);
}
template <std::integral T>
    requires(!std::same_as<T, std::int64_t> && !std::same_as<T, bool>)
std::string asSecString(T seconds, sys::DateComponentsFormatter::UnitsStyle style) {
    return asSecString(static_cast<std::int64_t>(seconds), style);
}
template <std::integral T>
    requires(!std::same_as<T, std::int64_t> && !std::same_as<T, bool>)
std::string asStringDurationTime(T seconds) {
    return asStringDurationTime(static_cast<std::int64_t>(seconds));
}

}  // namespace corvale
