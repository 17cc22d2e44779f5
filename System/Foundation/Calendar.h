#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "System/Foundation/Date.h"
#include "System/Foundation/DateComponents.h"
#include "System/Foundation/Locale.h"
#include "System/Foundation/TimeZone.h"

namespace sys {

// A calendar system with the locale and time zone it reads dates in. Value type.
class Calendar {
public:
    using Component = CalendarComponent;
    enum class Identifier { gregorian, iso8601 };

    // The given calendar system in the current locale and time zone.
    explicit Calendar(Identifier identifier);
    // The current locale's own calendar system in the current time zone.
    static Calendar current();

    // The system's name as the locale keyword spells it: "gregorian", "buddhist", ...
    const std::string& identifier() const { return identifier_; }
    const Locale& locale() const { return locale_; }
    void setLocale(Locale locale) { locale_ = std::move(locale); }
    const TimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(TimeZone zone) { timeZone_ = std::move(zone); }

    // One field of the date: month 1-12, weekday 1 (Sunday) to 7, nanosecond within the second.
    std::int64_t component(Component component, const Date& date) const;
    DateComponents dateComponents(const std::set<Component>& components, const Date& date) const;
    // The difference from start to end counted in the given units, largest first, each
    // unit taking what the larger ones leave. Units that have no amount (weekday,
    // weekdayOrdinal, quarter) stay absent.
    DateComponents dateComponents(const std::set<Component>& components, const Date& start,
                                  const Date& end) const;

    // The date the fields name, fields out of range carried over; nullopt when they cannot.
    std::optional<Date> date(const DateComponents& components) const;
    std::optional<Date> dateByAdding(Component component, std::int64_t value,
                                     const Date& date) const;
    Date startOfDay(const Date& date) const;
    bool isDateInToday(const Date& date) const;
    // isDate(_:equalTo:toGranularity:): the two dates share every field down to granularity.
    bool isDate(const Date& date, const Date& other, Component granularity) const;

    bool operator==(const Calendar& other) const = default;

private:
    Calendar(std::string identifier, Locale locale, TimeZone zone);

    std::string identifier_;
    Locale locale_;
    TimeZone timeZone_;
};

}  // namespace sys
