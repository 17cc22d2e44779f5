/*
 * Integer overloads of the time and size helpers. Second counts are converted to double and sent
 * through the double duration formatters, while digit counting and the clock strings use integer
 * arithmetic only.
 */
#include "CorvaleKit/foundation/IntExt.h"

#include "CorvaleKit/foundation/DoubleExt.h"
#include "System/Foundation/ByteCountFormatter.h"

namespace corvale {

double msToSeconds(std::int64_t milliseconds) {
    return static_cast<double>(milliseconds) / 1000;
}

std::string asString(std::int64_t seconds, sys::DateComponentsFormatter::UnitsStyle style) {
    return asString(static_cast<double>(seconds), style);
}

std::string asSecString(std::int64_t seconds, sys::DateComponentsFormatter::UnitsStyle style) {
    return asSecString(static_cast<double>(seconds), style);
}

std::string asStringDurationTime(std::int64_t seconds) {
    return asStringDurationTime(static_cast<double>(seconds));
}

// Worked through: 12345 skips 10^16 and 10^8 and passes 10^4 (n = 1, 5 digits). The magnitude of
// INT64_MIN, 9223372036854775808, passes 10^16 (922, 17 digits) and then 100 (9, 19 digits). 0
// gives 1.
int digitCount(std::int64_t value) {
    // The magnitude as unsigned, so the most negative value has one too.
    std::uint64_t n = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    int digits = 1;
    // Sixteen digits at once, then eight, four, two and one.
    if (n >= 10'000'000'000'000'000ULL) {
        n /= 10'000'000'000'000'000ULL;
        digits += 16;
    }
    for (auto [limit, count] : {std::pair{100'000'000ULL, 8}, {10'000ULL, 4}, {100ULL, 2}, {10ULL, 1}}) {
        if (n >= limit) {
            n /= limit;
            digits += count;
        }
    }
    return digits;
}

std::tuple<std::int64_t, std::int64_t, std::int64_t> secondsToHoursMinutesSeconds(std::int64_t seconds) {
    // C++ integer division truncates toward zero, so -3725 gives (-1, -2, -5).
    return {seconds / 3600, (seconds % 3600) / 60, (seconds % 3600) % 60};
}

std::string secondsToMinutesSecondsStr(std::int64_t seconds) {
    auto [hours, minutes, secs] = secondsToHoursMinutesSeconds(seconds);
    auto padded = [](std::int64_t part) {
        std::string text = std::to_string(part);
        // Only a single character is padded, so "-5" already has two characters and stays as it
        // is.
        return text.size() < 2 ? "0" + text : text;
    };
    // Anything under an hour, negatives included, drops the hours: 125 gives "02:05", while 3725
    // gives "01:02:05".
    if (seconds < 3600) return padded(minutes) + ":" + padded(secs);
    return padded(hours) + ":" + padded(minutes) + ":" + padded(secs);
}

std::string fileSizeStr(std::int64_t byteCount) {
    return sys::ByteCountFormatter::string(byteCount, sys::ByteCountFormatter::CountStyle::file);
}

}  // namespace corvale
