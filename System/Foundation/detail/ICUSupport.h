#pragma once

// ICU glue shared by the locale, calendar and formatter sources. Only .cpp files include
// it, so callers of the public headers never see ICU.

#include <memory>
#include <string>
#include <string_view>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace sys {

class Calendar;
class Date;
class Locale;
class TimeZone;

namespace detail {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// ICU counts milliseconds since 1970; Date counts seconds since 2001.
double toUDate(const Date& date);
Date fromUDate(double udate);

icu::Locale icuLocale(const Locale& locale);
// The locale with its calendar keyword replaced, so formatters follow a chosen calendar.
icu::Locale icuLocale(const Locale& locale, const std::string& calendarIdentifier);
std::unique_ptr<icu::TimeZone> icuTimeZone(const TimeZone& zone);
// Null only when ICU cannot build a calendar at all (out of memory, missing data).
std::unique_ptr<icu::Calendar> icuCalendar(const Calendar& calendar);

}  // namespace detail
}  // namespace sys
