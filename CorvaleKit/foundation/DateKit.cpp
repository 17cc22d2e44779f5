#include "CorvaleKit/foundation/DateKit.h"

#include <optional>

#include "System/Foundation/Calendar.h"
#include "System/Foundation/Date.h"
#include "System/Foundation/DateFormatter.h"
#include "System/Foundation/Locale.h"

namespace corvale {
namespace {

std::string now(std::string pattern) {
    sys::DateFormatter formatter;
    formatter.setDateFormat(std::move(pattern));
    return formatter.string(sys::Date::now());
}

// The day is a fixed ISO form, so it is read with ASCII digits in the Gregorian calendar:
// in the user's locale a Buddhist or Arabic-digit default would misread or refuse it.
std::optional<sys::Date> startOfIsoDay(std::string_view isoDate) {
    sys::DateFormatter formatter;
    formatter.setLocale(sys::Locale("en_US_POSIX"));
    formatter.setCalendar(sys::Calendar(sys::Calendar::Identifier::gregorian));
    formatter.setDateFormat("yyyy-MM-dd");
    return formatter.date(isoDate);
}

}  // namespace

std::string DateKit::getTimeString() { return now("yyyyMMdd-HHmmss"); }
std::string DateKit::getHourStringShort() { return now("HH:mm:ss"); }
std::string DateKit::getTimeStringShort() { return now("MMdd-HHmmss"); }
std::string DateKit::getTimeStringShortNoSeconds() { return now("MMdd-HHmm"); }
std::string DateKit::getTimeString2() { return now("yyyy-MM-dd HH:mm:ss"); }
std::string DateKit::getTimeString3() { return now("dd.MM.yyyy HH:mm"); }
std::string DateKit::getDateString() { return now("yyyyMMdd"); }
std::string DateKit::getDateString2() { return now("yyyy-MM-dd"); }

bool DateKit::isGoodDateAfter(std::string_view isoDate) {
    auto day = startOfIsoDay(isoDate);
    return day && sys::Date::now() > *day;
}

bool DateKit::isGoodDateBefore(std::string_view isoDate) {
    auto day = startOfIsoDay(isoDate);
    return day && sys::Date::now() < *day;
}

}  // namespace corvale
