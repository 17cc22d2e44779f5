#pragma once

#include <string>

#include "System/Foundation/Calendar.h"
#include "System/Foundation/Date.h"
#include "System/Foundation/Locale.h"

namespace sys {

// Describes a date relative to another in words: "3 hours ago", "in 2 days". The largest
// calendar unit (year, month, week, day, hour, minute, second) with a non-zero whole
// amount is named; a difference below a second reads as 0 seconds.
class RelativeDateTimeFormatter {
public:
    // The platform's raw values.
    enum class UnitsStyle { full = 0, spellOut = 1, short_ = 2, abbreviated = 3 };
    // numeric: "1 day ago"; named: "yesterday" where the language has a word for it.
    enum class DateTimeStyle { numeric = 0, named = 1 };

    RelativeDateTimeFormatter();

    UnitsStyle unitsStyle() const { return unitsStyle_; }
    void setUnitsStyle(UnitsStyle style) { unitsStyle_ = style; }
    DateTimeStyle dateTimeStyle() const { return dateTimeStyle_; }
    void setDateTimeStyle(DateTimeStyle style) { dateTimeStyle_ = style; }
    const Locale& locale() const { return locale_; }
    void setLocale(Locale locale) { locale_ = std::move(locale); }
    // The calendar (and so the time zone) that decides where days and months begin.
    const Calendar& calendar() const { return calendar_; }
    void setCalendar(Calendar calendar) { calendar_ = std::move(calendar); }

    std::string localizedString(const Date& date, const Date& referenceDate) const;
    // The date that lies the interval from now, described relative to now.
    std::string localizedString(double timeInterval) const;

private:
    UnitsStyle unitsStyle_ = UnitsStyle::full;
    DateTimeStyle dateTimeStyle_ = DateTimeStyle::numeric;
    Locale locale_;
    Calendar calendar_;
};

}  // namespace sys
