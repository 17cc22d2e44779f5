#include "CorvaleKit/foundation/DoubleExt.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <set>

#include "System/Foundation/Locale.h"
#include "System/Foundation/NumberFormatter.h"

namespace corvale {
namespace {

using Style = sys::DateComponentsFormatter::UnitsStyle;
using Zero = sys::DateComponentsFormatter::ZeroFormattingBehavior;
using sys::CalendarComponent;

// The hour, minute and second units, shared by the fixed-unit duration formatters and by asString.
const std::set<CalendarComponent> kHourMinuteSecond = {
    CalendarComponent::hour, CalendarComponent::minute, CalendarComponent::second};

// A part of a time code: NaN, infinities and overflowing intermediates give 0 rather than
// an undefined conversion.
std::int64_t truncated(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int64_t>(std::trunc(value));
}

// The printf text of one double. It first tries a stack buffer; when snprintf reports a longer
// length, it makes a string of exactly that length plus the terminator, which is dropped after the
// second call.
std::string printed(const char* format, double value) {
    char buffer[512];
    int length = std::snprintf(buffer, sizeof buffer, format, value);
    if (length < static_cast<int>(sizeof buffer)) return buffer;
    // Only a huge value in "%f" is longer than the buffer.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.pop_back();
    return text;
}

// The parts in a printf format of "%lld" directives, one per part.
std::string timeCode(const char* format, std::initializer_list<std::int64_t> parts) {
    // Room for four parts, the most any caller passes. Unused slots stay 0 and are passed, but a
    // format with fewer directives ignores them.
    long long values[4] = {};
    size_t i = 0;
    for (std::int64_t part : parts) values[i++] = part;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, values[0], values[1], values[2], values[3]);
    return buffer;
}

sys::DateComponentsFormatter hourMinuteSecond(Style style, Zero zero) {
    sys::DateComponentsFormatter formatter;
    formatter.setAllowedUnits(kHourMinuteSecond);
    formatter.setUnitsStyle(style);
    formatter.setZeroFormattingBehavior(zero);
    return formatter;
}

std::string duration(double seconds, std::set<CalendarComponent> units, Style style) {
    sys::DateComponentsFormatter formatter;
    formatter.setAllowedUnits(std::move(units));
    formatter.setUnitsStyle(style);
    return formatter.string(seconds).value_or("");
}

}  // namespace

// Worked through 3725.5 seconds: hour 1, minute trunc(fmod(62.09, 60)) = 2, second 5, millisecond
// fmod(3725500, 1000) = 500. fmod keeps the sign of its first operand, so negative seconds give
// negative parts.
std::int64_t hour(double seconds) { return truncated(std::fmod(seconds / 3600, 3600)); }
std::int64_t minute(double seconds) { return truncated(std::fmod(seconds / 60, 60)); }
std::int64_t second(double seconds) { return truncated(std::fmod(seconds, 60)); }
std::int64_t millisecond(double seconds) { return truncated(std::fmod(seconds * 1000, 1000)); }

std::string hourMinuteSecondMS(double seconds) {
    return timeCode("%lld:%02lld:%02lld.%03lld", {hour(seconds), minute(seconds), second(seconds),
                                                 millisecond(seconds)});
}

std::string hourMinuteSecondMSSRT(double seconds) {
    return timeCode("%02lld:%02lld:%02lld,%03lld", {hour(seconds), minute(seconds),
                                                   second(seconds), millisecond(seconds)});
}

// The minute part wraps at 60, so 3725.5 gives "2:05.500": the hour is lost, not added to the
// minutes.
std::string minuteSecondMS(double seconds) {
    return timeCode("%lld:%02lld.%03lld", {minute(seconds), second(seconds), millisecond(seconds)});
}

std::string asString(double seconds, Style style) {
    return duration(seconds, kHourMinuteSecond, style);
}

std::string asSecString(double seconds, Style style) {
    return duration(seconds, {CalendarComponent::second}, style);
}

std::string asStringDurationTime(double seconds) {
    return duration(seconds, kHourMinuteSecond, Style::abbreviated);
}

std::string asPositionalTime(double seconds) {
    return DoubleExt::DateComponents::positional().string(seconds).value_or("");
}

std::string asPositionalTimeShort(double seconds) {
    return DoubleExt::DateComponents::abbreviated().string(seconds).value_or("");
}

// Built on the first call only. A function-local static is initialized once even when threads
// race, and it is never changed afterwards.
const sys::DateComponentsFormatter& DoubleExt::DateComponents::positional() {
    static const sys::DateComponentsFormatter formatter = hourMinuteSecond(Style::positional, Zero::pad);
    return formatter;
}

const sys::DateComponentsFormatter& DoubleExt::DateComponents::abbreviated() {
    static const sys::DateComponentsFormatter formatter =
        hourMinuteSecond(Style::abbreviated, Zero::dropAll);
    return formatter;
}

// A fresh formatter is made on each call, with the locale fixed so the decimal separator and
// percent sign never follow the user's settings.
std::string asPercent(double fraction, int minimumFractionDigits, int maximumFractionDigits) {
    sys::NumberFormatter formatter;
    formatter.setNumberStyle(sys::NumberFormatter::Style::percent);
    formatter.setMinimumIntegerDigits(1);
    formatter.setMaximumIntegerDigits(3);
    formatter.setMaximumFractionDigits(maximumFractionDigits);
    formatter.setMinimumFractionDigits(minimumFractionDigits);
    formatter.setLocale(sys::Locale("en_US"));
    return formatter.string(fraction).value_or("");
}

std::string asPercent11(double fraction) {
    return asPercent(fraction, 1, 1);
}

std::string formatToString0f(double value) { return printed("%.0f", value); }
std::string formatToString1f(double value) { return printed("%.1f", value); }
std::string formatToString2f(double value) { return printed("%.2f", value); }

// Worked through: 2.25 at one place scales to 22.5, rounds to 23 and divides back to 2.3. A
// negative place count rounds to tens or hundreds: 1234 at -2 gives round(12.34) / 0.01 = 1200.
double rounded(double value, int toPlaces) {
    double scale = std::pow(10.0, toPlaces);
    // Beyond a double's range of places there is nothing left to round away (or nothing
    // left at all): answer that instead of the NaN the arithmetic would give.
    if (!std::isfinite(value) || !std::isfinite(value * scale)) return value;
    // A place count so negative that 10^places underflows to 0 would otherwise divide by zero; the
    // signed zero keeps the input's sign.
    if (scale == 0.0) return std::copysign(0.0, value);
    return std::round(value * scale) / scale;
}

std::optional<std::int64_t> toInt(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // Worked through: 2.5 rounds to 3, its fraction is 0.5 and 3 is odd, so the answer is 2. -2.5
    // rounds to -3 and steps back to -2. 3.5 rounds to 4 and stays.
    double nearest = std::round(value);
    // std::round breaks ties away from zero; step back to the even neighbour.
    if (std::fabs(value - std::trunc(value)) == 0.5 && std::fmod(nearest, 2.0) != 0.0) {
        nearest -= std::copysign(1.0, value);
    }
    // 2^63 itself is out of range; -2^63 is the smallest value in it.
    if (nearest < -9223372036854775808.0 || nearest >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(nearest);
}

// A fresh formatter is made per call, with the plain number style and up to 16 fraction digits;
// the platform's default locale applies.
std::string removeZerosFromEnd(double value) {
    sys::NumberFormatter formatter;
    formatter.setNumberStyle(sys::NumberFormatter::Style::none);
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(16);
    return formatter.string(value).value_or("");
}

}  // namespace corvale
