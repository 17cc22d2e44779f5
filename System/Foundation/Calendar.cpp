/*
 * Implements Calendar over ICU. Each query builds an ICU calendar from this one through
 * detail::icuCalendar, sets its time from the Date, and then reads, sets or adds ICU fields.
 * fieldOf maps components to ICU fields; quarter and nanosecond have none and are computed by
 * hand, from the month and from the fraction of the Unix seconds. Differences between dates walk
 * the units from largest to smallest with advance, which moves the calendar as it counts, so each
 * unit sees only the remainder. Months cross the boundary shifted by one because ICU counts them
 * from zero.
 */
#include "System/Foundation/Calendar.h"

#include <cmath>
#include <limits>
#include <utility>

#include "System/Foundation/detail/ICUSupport.h"

namespace sys {
namespace {

using detail::toUDate;

constexpr double kMsPerSecond = 1000.0;

// Guards the int32 arguments of ICU set and add: a value outside that range makes the caller
// return nullopt instead of being narrowed.
bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// Callers that dereference the result only pass components that map: dateComponents handles
// quarter and nanosecond first, and date's settable list leaves them out.
std::optional<UCalendarDateFields> fieldOf(Calendar::Component component) {
    using C = Calendar::Component;
    switch (component) {
        case C::era: return UCAL_ERA;
        case C::year: return UCAL_YEAR;
        case C::month: return UCAL_MONTH;
        case C::day: return UCAL_DATE;
        case C::hour: return UCAL_HOUR_OF_DAY;
        case C::minute: return UCAL_MINUTE;
        case C::second: return UCAL_SECOND;
        case C::weekday: return UCAL_DAY_OF_WEEK;
        case C::weekdayOrdinal: return UCAL_DAY_OF_WEEK_IN_MONTH;
        case C::weekOfMonth: return UCAL_WEEK_OF_MONTH;
        case C::weekOfYear: return UCAL_WEEK_OF_YEAR;
        case C::yearForWeekOfYear: return UCAL_YEAR_WOY;
        case C::quarter:
        case C::nanosecond: break;
    }
    return std::nullopt;
}

// Nanoseconds past the whole second; zone offsets are whole seconds, so UTC's second serves.
std::int64_t nanosecondOf(const Date& date) {
    // Flooring keeps the fraction positive before 1970: -1.25 seconds floors to -2, leaving 0.75,
    // so 750,000,000.
    double seconds = date.timeIntervalSince1970();
    double fraction = seconds - std::floor(seconds);
    auto nanos = static_cast<std::int64_t>(std::llround(fraction * 1e9));
    // llround of a fraction just under 1 can reach 1e9, so the result is capped to stay within 0
    // to 999,999,999.
    return nanos > 999'999'999 ? 999'999'999 : nanos;
}

// Whole units from the calendar's time to target, moving the calendar by that many.
std::optional<std::int64_t> advance(icu::Calendar& cal, double target, UCalendarDateFields field) {
    UErrorCode status = U_ZERO_ERROR;
    double now = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // Hours, minutes and seconds are fixed lengths of time (a DST change does not stretch
    // them), so plain arithmetic gives ICU's answer without its 32-bit limit.
    double unitMs = field == UCAL_HOUR_OF_DAY ? 3600 * kMsPerSecond
                  : field == UCAL_MINUTE      ? 60 * kMsPerSecond
                  : field == UCAL_SECOND      ? kMsPerSecond
                                              : 0;
    if (unitMs > 0) {
        // trunc rounds toward zero, so a negative span gives negative units. E.g. 90 minutes
        // counted in hours gives 1, moves the calendar one hour and leaves 30 minutes for the
        // minute unit.
        double units = std::trunc((target - now) / unitMs);
        cal.setTime(now + units * unitMs, status);
        if (U_FAILURE(status)) return std::nullopt;
        return static_cast<std::int64_t>(units);
    }
    // fieldDifference also advances cal toward target, which is what lets the next smaller unit
    // count only the rest.
    int32_t amount = cal.fieldDifference(target, field, status);
    if (U_FAILURE(status)) return std::nullopt;
    return amount;
}

}  // namespace

Calendar::Calendar(std::string identifier, Locale locale, TimeZone zone)
    : identifier_(std::move(identifier)), locale_(std::move(locale)), timeZone_(std::move(zone)) {}

Calendar::Calendar(Identifier identifier)
    : Calendar(identifier == Identifier::iso8601 ? "iso8601" : "gregorian", Locale::current(),
               TimeZone::current()) {}

Calendar Calendar::current() {
    Locale locale = Locale::current();
    std::string type = "gregorian";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(detail::icuLocale(locale), status));
    // getType gives the locale keyword of the locale's own calendar, such as "buddhist"; on
    // failure "gregorian" stays.
    if (U_SUCCESS(status) && cal) type = cal->getType();
    return Calendar(type, locale, TimeZone::current());
}

std::int64_t Calendar::component(Component component, const Date& date) const {
    // A component that could not be read gives 0.
    return dateComponents({component}, date).value(component).value_or(0);
}

DateComponents Calendar::dateComponents(const std::set<Component>& components,
                                        const Date& date) const {
    DateComponents result;
    auto cal = detail::icuCalendar(*this);
    if (!cal) return result;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    for (Component component : components) {
        std::int64_t value = 0;
        if (component == Component::nanosecond) {
            value = nanosecondOf(date);
        } else if (component == Component::quarter) {
            // ICU months run 0-11, so May (4) gives 4/3+1 = 2.
            value = cal->get(UCAL_MONTH, status) / 3 + 1;
        } else {
            value = cal->get(*fieldOf(component), status);
            if (component == Component::month) value += 1;
        }
        // Any ICU error discards every component read so far, not just this one.
        if (U_FAILURE(status)) return DateComponents{};
        result.setValue(value, component);
    }
    return result;
}

DateComponents Calendar::dateComponents(const std::set<Component>& components, const Date& start,
                                        const Date& end) const {
    using C = Component;
    DateComponents result;
    auto cal = detail::icuCalendar(*this);
    if (!cal) return result;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(start), status);
    double target = toUDate(end);
    // Largest unit first, so each smaller one counts only what is left over.
    static constexpr std::pair<C, UCalendarDateFields> order[] = {
        {C::era, UCAL_ERA},
        {C::year, UCAL_YEAR},
        {C::yearForWeekOfYear, UCAL_YEAR_WOY},
        {C::month, UCAL_MONTH},
        {C::weekOfYear, UCAL_WEEK_OF_YEAR},
        {C::weekOfMonth, UCAL_WEEK_OF_YEAR},
        {C::day, UCAL_DATE},
        {C::hour, UCAL_HOUR_OF_DAY},
        {C::minute, UCAL_MINUTE},
        {C::second, UCAL_SECOND},
    };
    // Units outside this list (weekday, weekdayOrdinal, quarter) are never set even when asked
    // for.
    for (auto [component, field] : order) {
        if (components.count(component)) result.setValue(advance(*cal, target, field), component);
    }
    if (components.count(C::nanosecond)) {
        // The rest after the smallest counted unit; when no other unit was asked, it is the whole
        // span.
        double restMs = target - cal->getTime(status);
        double nanos = std::trunc(restMs * 1e6);
        // The bound keeps the cast within int64 nanoseconds, about 292 years; a longer remainder
        // leaves nanosecond unset.
        if (U_SUCCESS(status) && std::fabs(nanos) < 9.2e18) {
            result.nanosecond = static_cast<std::int64_t>(nanos);
        }
    }
    return result;
}

std::optional<Date> Calendar::date(const DateComponents& components) const {
    using C = Component;
    auto cal = detail::icuCalendar(*this);
    if (!cal) return std::nullopt;
    // Clearing makes fields that are not given fall back to ICU's cleared defaults rather than to
    // the present time.
    cal->clear();
    // Quarter, weekdayOrdinal and weekOfMonth are never applied here; nanosecond is added after
    // ICU computes the time.
    static constexpr C settable[] = {C::era,     C::year,       C::yearForWeekOfYear,
                                     C::month,   C::weekOfYear, C::day,
                                     C::weekday, C::hour,       C::minute,
                                     C::second};
    for (C component : settable) {
        auto value = components.value(component);
        if (!value) continue;
        // Month 1 (January) becomes ICU's 0.
        std::int64_t icuValue = component == C::month ? *value - 1 : *value;
        if (!fitsInt32(icuValue)) return std::nullopt;
        cal->set(*fieldOf(component), static_cast<int32_t>(icuValue));
    }
    UErrorCode status = U_ZERO_ERROR;
    double udate = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    Date result = detail::fromUDate(udate);
    // The nanoseconds are added as a fraction of a second, so any value, even one over a second,
    // simply shifts the date.
    if (components.nanosecond) result = result.addingTimeInterval(*components.nanosecond / 1e9);
    return result;
}

std::optional<Date> Calendar::dateByAdding(Component component, std::int64_t value,
                                           const Date& date) const {
    using C = Component;
    // Nanoseconds bypass ICU and are added as a plain interval.
    if (component == C::nanosecond) return date.addingTimeInterval(value / 1e9);
    std::optional<UCalendarDateFields> field = fieldOf(component);
    // A quarter is added as three months; the int32 check that follows applies to the tripled
    // value.
    if (component == C::quarter) {
        field = UCAL_MONTH;
        value *= 3;
    } else if (component == C::weekday || component == C::weekdayOrdinal) {
        // Adding weekdays moves by days, and adding weekday ordinals moves by weeks.
        field = component == C::weekday ? UCAL_DATE : UCAL_WEEK_OF_YEAR;
    }
    if (!field || !fitsInt32(value)) return std::nullopt;
    auto cal = detail::icuCalendar(*this);
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    // ICU's add carries into the larger fields, so adding 13 months moves the year as well.
    cal->add(*field, static_cast<int32_t>(value), status);
    double udate = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return detail::fromUDate(udate);
}

Date Calendar::startOfDay(const Date& date) const {
    auto cal = detail::icuCalendar(*this);
    if (!cal) return date;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    // These setters take no status; an error shows up in getTime.
    cal->set(UCAL_HOUR_OF_DAY, 0);
    cal->set(UCAL_MINUTE, 0);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    double udate = cal->getTime(status);
    // On failure the input date is returned unchanged.
    return U_SUCCESS(status) ? detail::fromUDate(udate) : date;
}

bool Calendar::isDateInToday(const Date& date) const {
    // Compares with the present moment at day granularity, in this calendar's time zone.
    return isDate(date, Date::now(), Component::day);
}

bool Calendar::isDate(const Date& date, const Date& other, Component granularity) const {
    using C = Component;
    if (granularity == C::nanosecond) return date == other;
    std::set<C> fields;
    // Falling through collects the granularity and every larger field; e.g. hour gives {hour, day,
    // month, year, era}, so equal hours in different days differ.
    switch (granularity) {
        case C::second: fields.insert(C::second); [[fallthrough]];
        case C::minute: fields.insert(C::minute); [[fallthrough]];
        case C::hour: fields.insert(C::hour); [[fallthrough]];
        case C::day:
        case C::weekday:
        case C::weekdayOrdinal: fields.insert(C::day); [[fallthrough]];
        case C::month: fields.insert(C::month); [[fallthrough]];
        case C::year: fields.insert(C::year); [[fallthrough]];
        case C::era: fields.insert(C::era); break;
        // Quarter numbers repeat each year, so era and year must match too.
        case C::quarter: fields = {C::era, C::year, C::quarter}; break;
        case C::weekOfMonth: fields = {C::era, C::year, C::month, C::weekOfMonth}; break;
        // Week numbers pair with yearForWeekOfYear, because week 1 can begin in December of the
        // previous calendar year.
        case C::weekOfYear: fields = {C::yearForWeekOfYear, C::weekOfYear}; break;
        case C::yearForWeekOfYear: fields = {C::yearForWeekOfYear}; break;
        case C::nanosecond: break;
    }
    return dateComponents(fields, date) == dateComponents(fields, other);
}

}  // namespace sys
