/*
 * Turns the option bits into a Unicode date pattern and hands it to a DateFormatter. The formatter
 * is fixed to en_US_POSIX and the Gregorian calendar and is built anew for each `string` or `date`
 * call.
 */
#include "System/Foundation/ISO8601DateFormatter.h"

#include "System/Foundation/Calendar.h"
#include "System/Foundation/DateFormatter.h"

namespace sys {
namespace {

DateFormatter makeFormatter(const std::string& pattern, const TimeZone& zone) {
    DateFormatter formatter;
    formatter.setLocale(Locale("en_US_POSIX"));
    Calendar gregorian(Calendar::Identifier::gregorian);
    formatter.setCalendar(gregorian);
    formatter.setTimeZone(zone);
    formatter.setDateFormat(pattern);
    return formatter;
}

}  // namespace

std::string ISO8601DateFormatter::pattern() const {
    // An option counts only when all its bits are set, so withFullDate needs the year, month, day
    // and dash bits together.
    auto has = [this](unsigned option) { return (options_ & option) == option; };
    std::string date;
    const char* dash = has(withDashSeparatorInDate) ? "-" : "";
    for (auto [option, field] : {std::pair{withYear, "yyyy"}, {withMonth, "MM"}, {withDay, "dd"}}) {
        if (!has(option)) continue;
        if (!date.empty()) date += dash;
        date += field;
    }
    std::string time;
    if (has(withTime)) {
        time = has(withColonSeparatorInTime) ? "HH:mm:ss" : "HHmmss";
        if (has(withFractionalSeconds)) time += ".SSS";
    }
    // The zone is appended even without withTime. The default options give
    // "yyyy-MM-dd'T'HH:mm:ssXXX".
    if (has(withTimeZone)) time += has(withColonSeparatorInTimeZone) ? "XXX" : "XX";
    if (date.empty() || time.empty()) return date + time;
    // The quotes make T a literal in the pattern. A date alone or a time alone is returned without
    // any separator.
    return date + (has(withSpaceBetweenDateAndTime) ? " " : "'T'") + time;
}

std::string ISO8601DateFormatter::string(const Date& date) const {
    return makeFormatter(pattern(), timeZone_).string(date);
}

std::optional<Date> ISO8601DateFormatter::date(std::string_view text) const {
    return makeFormatter(pattern(), timeZone_).date(text);
}

}  // namespace sys
