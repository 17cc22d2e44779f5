#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "System/Foundation/Calendar.h"
#include "System/Foundation/Date.h"
#include "System/Foundation/Locale.h"
#include "System/Foundation/TimeZone.h"

namespace sys {

// Formats and parses dates with a Unicode date pattern ("yyyy-MM-dd HH:mm") in a locale,
// time zone and calendar. Starts in the current locale and zone with the locale's own
// calendar and an empty pattern. A const formatter may be shared between threads.
class DateFormatter {
public:
    DateFormatter();

    const std::string& dateFormat() const { return dateFormat_; }
    void setDateFormat(std::string pattern) { dateFormat_ = std::move(pattern); }
    const Locale& locale() const { return locale_; }
    void setLocale(Locale locale) { locale_ = std::move(locale); }
    const TimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(TimeZone zone) { timeZone_ = std::move(zone); }
    // Only the calendar's system is taken; the formatter keeps its own locale and zone.
    void setCalendar(const Calendar& calendar) { calendarIdentifier_ = calendar.identifier(); }
    // A lenient formatter guesses at text that does not quite match; a strict one (the
    // default) refuses it.
    bool isLenient() const { return lenient_; }
    void setLenient(bool lenient) { lenient_ = lenient; }

    // "" when the pattern cannot be used.
    std::string string(const Date& date) const;
    // nullopt unless the whole text matches the pattern. Fields the pattern lacks take their
    // start values, so "yyyy-MM-dd" gives the start of that day in the formatter's zone.
    std::optional<Date> date(std::string_view text) const;

private:
    std::string dateFormat_;
    Locale locale_;
    TimeZone timeZone_;
    std::optional<std::string> calendarIdentifier_;
    bool lenient_ = false;
};

}  // namespace sys
