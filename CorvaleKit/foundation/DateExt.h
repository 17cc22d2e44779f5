#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "System/Foundation/Calendar.h"
#include "System/Foundation/Date.h"

namespace corvale {

// Display texts of a point in time. Patterns are applied in the current locale and time
// zone unless a locale is given; every call makes its own formatter, so any thread may call.

// The time from now to the date in words of the current locale: "3 hours ago", "in 2 days".
std::string timeAgoDisplay(const sys::Date& date);
// "yyyy-MM-dd HH:mm"
std::string formatTimeStringShow(const sys::Date& date);
// "MM-dd HH:mm"
std::string formatTimeStringShowNoYear(const sys::Date& date);
// A compact text of how long ago the date was: "Just now", "5 minutes ago", "3 hours ago"
// (kit texts), then the time of today, the weekday and time within six days ("THU 20:30"),
// the month and day ("JAN 5"), the year in front when it is not this year. A date later than
// now reads with a negative count ("-3 minutes ago"). `locale` names the locale of the
// weekday and month names; the current locale when absent.
std::string formatTimeStringCustom(const sys::Date& date,
                                   const std::optional<std::string>& locale = std::nullopt);

// The component of the date minus the same component of `from`, each read on its own: for
// days the day of the month, so the 1st against the 31st before it gives -30.
std::int64_t distance(const sys::Date& date, const sys::Date& from,
                      sys::Calendar::Component only,
                      const sys::Calendar& calendar = sys::Calendar::current());
// Whole units from the date to `from`, positive when `from` is later; nullopt when the
// calendar counts no amount of that unit (weekday, weekdayOrdinal, quarter).
std::optional<std::int64_t> fullDistance(const sys::Date& date, const sys::Date& from,
                                         sys::Calendar::Component resultIn,
                                         const sys::Calendar& calendar = sys::Calendar::current());

}  // namespace corvale
