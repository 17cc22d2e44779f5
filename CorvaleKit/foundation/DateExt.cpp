/*
 * Formats dates for display and measures calendar distances. Each formatting call builds its own
 * DateFormatter. formatTimeStringCustom picks its wording from the day, hour and minute gap
 * between the date and now, filling counted kit texts through withCount. distance subtracts
 * components that are read separately, while fullDistance counts whole units between the two
 * dates.
 */
#include "CorvaleKit/foundation/DateExt.h"

#include <string_view>

#include "CorvaleKit/foundation/KitLocalizedString.h"
#include "System/Foundation/DateFormatter.h"
#include "System/Foundation/Locale.h"
#include "System/Foundation/RelativeDateTimeFormatter.h"
#include "System/Foundation/StringUnicode.h"

namespace corvale {
namespace {

std::string format(const sys::Date& date, std::string pattern) {
    sys::DateFormatter formatter;
    formatter.setDateFormat(std::move(pattern));
    return formatter.string(date);
}

// The kit text with the count put in where it says "%d". A translation is data, not code:
// only the integer directives ("%d", "%i", "%ld", "%lld", "%1$d") take the count and "%%"
// gives "%"; anything else stays as written, so no translation can make the formatting read
// arguments that are not there.
std::string withCount(std::string_view text, std::int64_t count) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Doubled percent signs become one; a lone '%' at the very end fails the tests below and
        // is copied as is.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // An optional "1$" position is skipped first. The length loop then allows up to four 'l's,
        // or two after "1$", so "%lld" and "%1$ld" both reach the 'd' test.
        size_t j = i + 1;
        if (text.substr(j, 2) == "1$") j += 2;
        while (j < text.size() && text[j] == 'l' && j < i + 5) ++j;
        if (j < text.size() && (text[j] == 'd' || text[j] == 'i')) {
            out += std::to_string(count);
            // `i` lands on the 'd' or 'i', and the loop's ++i steps past the whole directive:
            // "%lld minutes" with 5 gives "5 minutes".
            i = j;
        } else {
            // Only the '%' is written here; the following characters are copied on later passes,
            // so "%s" comes out as "%s".
            out += '%';
        }
    }
    return out;
}

}  // namespace

std::string timeAgoDisplay(const sys::Date& date) {
    sys::RelativeDateTimeFormatter formatter;
    formatter.setUnitsStyle(sys::RelativeDateTimeFormatter::UnitsStyle::full);
    return formatter.localizedString(date, sys::Date::now());
}

std::string formatTimeStringShow(const sys::Date& date) {
    return format(date, "yyyy-MM-dd HH:mm");
}

std::string formatTimeStringShowNoYear(const sys::Date& date) {
    return format(date, "MM-dd HH:mm");
}

std::string formatTimeStringCustom(const sys::Date& date, const std::optional<std::string>& locale) {
    using C = sys::Calendar::Component;
    sys::Date now = sys::Date::now();
    sys::Calendar calendar = sys::Calendar::current();
    // Measured from the date to now, so a date in the future gives negative components.
    sys::DateComponents ago = calendar.dateComponents({C::day, C::hour, C::minute}, date, now);

    sys::DateFormatter formatter;
    if (locale) formatter.setLocale(sys::Locale(*locale));

    if (ago.day && ago.hour && ago.minute) {
        // For example, 45 minutes ago gives day 0, hour 0, minute 45, which reads "45 minutes
        // ago"; under one minute reads "Just now".
        if (*ago.day == 0 && *ago.hour == 0) {
            if (*ago.minute == 0) return kitLocalizedString("Just now");
            return withCount(kitLocalizedString("%d minutes ago"), *ago.minute);
        }
        // Gaps of up to 11 hours are counted in hours; 12 hours or more on day 0 falls through to
        // the clock-time forms.
        if (*ago.day == 0 && *ago.hour <= 11) {
            return withCount(kitLocalizedString("%d hours ago"), *ago.hour);
        }
    }
    // Day 0 with 12 or more hours also lands here: today's date shows "HH:mm", yesterday's shows
    // the weekday.
    if (ago.day && *ago.day <= 6) {
        if (calendar.isDateInToday(date)) {
            formatter.setDateFormat("HH:mm");
            return formatter.string(date);
        }
        formatter.setDateFormat("EEE HH:mm");
        return sys::uppercased(formatter.string(date));
    }
    // A date in the current calendar year drops the year, for example "JAN 5"; otherwise it reads
    // "2021 JAN 5".
    formatter.setDateFormat(calendar.isDate(date, now, C::year) ? "MMM d" : "yyyy MMM d");
    return sys::uppercased(formatter.string(date));
}

std::int64_t distance(const sys::Date& date, const sys::Date& from, sys::Calendar::Component only,
                      const sys::Calendar& calendar) {
    return calendar.component(only, date) - calendar.component(only, from);
}

std::optional<std::int64_t> fullDistance(const sys::Date& date, const sys::Date& from,
                                         sys::Calendar::Component resultIn,
                                         const sys::Calendar& calendar) {
    // Counted from `date` to `from` in the one requested unit, so 90 minutes asked in hours gives
    // 1.
    return calendar.dateComponents({resultIn}, date, from).value(resultIn);
}

}  // namespace corvale
