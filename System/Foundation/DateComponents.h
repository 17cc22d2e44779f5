/*
 * Names the calendar units and holds one optional 64-bit value per unit, so an unset field is
 * distinct from zero. value() and setValue() reach a field by its CalendarComponent, and both go
 * through the private fieldOf switch.
 */
#pragma once

#include <cstdint>
#include <optional>

namespace sys {

// The calendar units a calendar reads from a date or counts between two dates.
enum class CalendarComponent {
    era,
    year,
    month,
    day,
    hour,
    minute,
    second,
    weekday,
    weekdayOrdinal,
    quarter,
    weekOfMonth,
    weekOfYear,
    yearForWeekOfYear,
    nanosecond,
};

// A set of calendar fields, each present or not: the fields of a date, or the amounts of a
// difference between two dates.
struct DateComponents {
    // Every field starts empty, so a fresh value compares equal only to another fresh one.
    std::optional<std::int64_t> era = std::nullopt;
    std::optional<std::int64_t> year = std::nullopt;
    std::optional<std::int64_t> month = std::nullopt;
    std::optional<std::int64_t> day = std::nullopt;
    std::optional<std::int64_t> hour = std::nullopt;
    std::optional<std::int64_t> minute = std::nullopt;
    std::optional<std::int64_t> second = std::nullopt;
    std::optional<std::int64_t> weekday = std::nullopt;
    std::optional<std::int64_t> weekdayOrdinal = std::nullopt;
    std::optional<std::int64_t> quarter = std::nullopt;
    std::optional<std::int64_t> weekOfMonth = std::nullopt;
    std::optional<std::int64_t> weekOfYear = std::nullopt;
    std::optional<std::int64_t> yearForWeekOfYear = std::nullopt;
    std::optional<std::int64_t> nanosecond = std::nullopt;

private:
    // One switch serves both the const and the mutable access.
    template <class Self>
    static auto& fieldOf(Self& self, CalendarComponent component) {
        // Self is deduced as const or mutable DateComponents, so auto& becomes a const or mutable
        // reference to the chosen field from the same switch.
        switch (component) {
            case CalendarComponent::era: return self.era;
            case CalendarComponent::year: return self.year;
            case CalendarComponent::month: return self.month;
            case CalendarComponent::day: return self.day;
            case CalendarComponent::hour: return self.hour;
            case CalendarComponent::minute: return self.minute;
            case CalendarComponent::second: return self.second;
            case CalendarComponent::weekday: return self.weekday;
            case CalendarComponent::weekdayOrdinal: return self.weekdayOrdinal;
            case CalendarComponent::quarter: return self.quarter;
            case CalendarComponent::weekOfMonth: return self.weekOfMonth;
            case CalendarComponent::weekOfYear: return self.weekOfYear;
            case CalendarComponent::yearForWeekOfYear: return self.yearForWeekOfYear;
            // nanosecond breaks out of the switch, and so does any value outside the enumeration;
            // both reach the return below and get the nanosecond field.
            case CalendarComponent::nanosecond: break;
        }
        return self.nanosecond;
    }

public:
    // Returns a copy of the field, empty when it was never set.
    std::optional<std::int64_t> value(CalendarComponent component) const {
        return fieldOf(*this, component);
    }
    // Passing std::nullopt clears the field; setValue(5, CalendarComponent::hour) sets hour to 5
    // and leaves the other fields untouched.
    void setValue(std::optional<std::int64_t> value, CalendarComponent component) {
        fieldOf(*this, component) = value;
    }

    // Compares all fourteen fields, presence included: a field set to 0 differs from one left
    // empty.
    bool operator==(const DateComponents&) const = default;
};

}  // namespace sys
