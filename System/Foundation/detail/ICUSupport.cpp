/*
 * Converts between this library's strings, dates, locales, zones and calendars and their ICU
 * counterparts. icuCalendar builds on the other helpers: it takes the zone from icuTimeZone and a
 * locale whose calendar keyword comes from icuLocale, so an ICU calendar follows both the chosen
 * zone and the chosen calendar system.
 */
#include "System/Foundation/detail/ICUSupport.h"

#include "System/Foundation/Calendar.h"
#include "System/Foundation/Date.h"
#include "System/Foundation/Locale.h"
#include "System/Foundation/detail/POSIXTimeZoneRule.h"
#include "System/Foundation/TimeZone.h"

namespace sys::detail {

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

double toUDate(const Date& date) {
    // Date's seconds since 1970 times 1000: 1.5 seconds gives 1500.0 milliseconds.
    return date.timeIntervalSince1970() * 1000.0;
}

Date fromUDate(double udate) {
    return Date::fromTimeIntervalSince1970(udate / 1000.0);
}

icu::Locale icuLocale(const Locale& locale) {
    return icu::Locale::createFromName(locale.identifier().c_str());
}

icu::Locale icuLocale(const Locale& locale, const std::string& calendarIdentifier) {
    icu::Locale result = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    result.setKeywordValue("calendar", calendarIdentifier.c_str(), status);
    return result;
}

std::unique_ptr<icu::TimeZone> icuTimeZone(const TimeZone& zone) {
    std::unique_ptr<icu::TimeZone> result(icu::TimeZone::createTimeZone(toUnicode(zone.identifier())));
    // ICU answers its unknown zone, not null, for an ID it does not know; only then is the ID
    // tried as a POSIX rule, and if that fails too the unknown zone is kept.
    if (*result == icu::TimeZone::getUnknown()) {
        // The zone of a TZ rule carries the rule as its name.
        if (auto fromRule = zoneFromPOSIXRule(zone.identifier())) return fromRule;
    }
    return result;
}

std::unique_ptr<icu::Calendar> icuCalendar(const Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU's createInstance adopts the zone pointer, hence release().
    std::unique_ptr<icu::Calendar> result(icu::Calendar::createInstance(
        icuTimeZone(calendar.timeZone()).release(),
        icuLocale(calendar.locale(), calendar.identifier()), status));
    if (U_FAILURE(status)) return nullptr;
    return result;
}

}  // namespace sys::detail
