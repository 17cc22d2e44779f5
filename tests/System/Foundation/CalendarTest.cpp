/*
 * Checks Calendar in a fixed en_US locale and Berlin time zone. It covers reading fields of a
 * moment, counting differences in chosen units, and building dates from components with
 * carry-over. It also covers start of day, adding units across the spring clock change, and
 * comparing dates at a granularity. Calendar::current must follow the locale's calendar and zone.
 * Years or amounts too large give an empty optional instead of a date.
 */
#include "System/Foundation/Calendar.h"

#include <set>

#include <gtest/gtest.h>

#include "tests/support/ScopedLocale.h"

namespace {

using sys::Calendar;
using sys::Date;
using sys::DateComponents;
using C = sys::Calendar::Component;

Date at(double secondsSince1970) {
    return Date::fromTimeIntervalSince1970(secondsSince1970);
}

// 2025-01-02 00:01:02 in Berlin (a Thursday), 2025-01-01 23:01:02 UTC.
const Date kMoment = at(1735772462);

class CalendarTest : public ::testing::Test {
protected:
    // Declared before calendar_, so the locale and zone are already set when the calendar is
    // constructed.
    corvale::test::ScopedLocale scope_{"en_US.UTF-8", "Europe/Berlin"};
    Calendar calendar_ = Calendar(Calendar::Identifier::gregorian);
};

TEST_F(CalendarTest, ReadsFieldsInItsZone) {
    struct Case {
        C component;
        std::int64_t value;
    };
    // Weekday 5 is Thursday counting Sunday as 1, and weekdayOrdinal 1 means the first Thursday of
    // the month.
    const Case cases[] = {
        {C::era, 1},     {C::year, 2025},  {C::month, 1},   {C::day, 2},
        {C::hour, 0},    {C::minute, 1},   {C::second, 2},  {C::weekday, 5},
        {C::quarter, 1}, {C::weekdayOrdinal, 1}, {C::nanosecond, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calendar_.component(c.component, kMoment), c.value) << static_cast<int>(c.component);
    }
    // A quarter second past the whole-second moment reads as 250'000'000 nanoseconds.
    EXPECT_EQ(calendar_.component(C::nanosecond, kMoment.addingTimeInterval(0.25)), 250'000'000);

    Calendar utc = calendar_;
    utc.setTimeZone(*sys::TimeZone::withIdentifier("UTC"));
    // The same instant in UTC is still January 1 at 23:00.
    EXPECT_EQ(utc.component(C::day, kMoment), 1);
    EXPECT_EQ(utc.component(C::hour, kMoment), 23);
}

TEST_F(CalendarTest, DifferencesCountLargestUnitsFirst) {
    struct Case {
        const char* name;
        double start;
        double end;
        std::set<C> units;
        DateComponents expected;
    };
    const double dayHourMinute = 86400 + 3 * 3600 + 5 * 60;
    // Larger units take what they can and smaller ones the rest, signed by direction, with partial
    // units dropped. The spring pair runs from Berlin midnight to the next midnight, 82'800
    // seconds. January 15 to March 15 at noon is exactly two months. Ten days give one week and
    // three days, and weekday, having no amount, is left out.
    const Case cases[] = {
        {"day hour minute", 1735772462, 1735772462 + dayHourMinute, {C::day, C::hour, C::minute},
         {.day = 1, .hour = 3, .minute = 5}},
        {"backwards is negative", 1735772462 + dayHourMinute, 1735772462, {C::day, C::hour, C::minute},
         {.day = -1, .hour = -3, .minute = -5}},
        {"under a minute", 1735772462, 1735772462 + 59.9, {C::day, C::hour, C::minute},
         {.day = 0, .hour = 0, .minute = 0}},
        // The night clocks go forward: one calendar day, only 23 hours.
        {"spring day", 1743289200, 1743372000, {C::day}, {.day = 1}},
        {"spring hours", 1743289200, 1743372000, {C::hour}, {.hour = 23}},
        {"months", 1736938800, 1742036400, {C::month, C::day}, {.month = 2, .day = 0}},
        {"weeks and days", 1735772462, 1735772462 + 10 * 86400, {C::weekOfYear, C::day},
         {.day = 3, .weekOfYear = 1}},
        {"weekday has no amount", 1735772462, 1735772462 + 86400, {C::weekday, C::day}, {.day = 1}},
        {"nanoseconds", 1735772462, 1735772463.5, {C::second, C::nanosecond},
         {.second = 1, .nanosecond = 500'000'000}},
        // More seconds than 32 bits hold.
        {"centuries in seconds", Date::distantPast().timeIntervalSince1970(),
         Date::distantFuture().timeIntervalSince1970(), {C::second}, {.second = 126227980800}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calendar_.dateComponents(c.units, at(c.start), at(c.end)), c.expected) << c.name;
    }
}

TEST_F(CalendarTest, DateFromComponents) {
    // Setting every field rebuilds kMoment from its Berlin reading.
    EXPECT_EQ(calendar_.date({.year = 2025, .month = 1, .day = 2, .hour = 0, .minute = 1, .second = 2}),
              kMoment);
    // Out-of-range fields carry over, as the platform's calendar does.
    EXPECT_EQ(calendar_.date({.year = 2024, .month = 13, .day = 2, .hour = 0, .minute = 1, .second = 2}),
              kMoment);
    // A year of 2^40 is out of range and gives no date.
    EXPECT_EQ(calendar_.date({.year = 1LL << 40, .month = 1, .day = 1}), std::nullopt);
}

TEST_F(CalendarTest, StartOfDayAndAdding) {
    // Five hours later is still the same Berlin day, which started at 1735772400, 23:00 UTC the
    // evening before.
    EXPECT_EQ(calendar_.startOfDay(kMoment.addingTimeInterval(5 * 3600)), at(1735772400));
    // A calendar day across the spring change is 23 hours long.
    EXPECT_EQ(calendar_.dateByAdding(C::day, 1, at(1743289200)), at(1743372000));
    // The last day of January plus a month is the last day of February.
    EXPECT_EQ(calendar_.dateByAdding(C::month, 1, at(1738321200)), at(1740740400));
    // January 15 noon plus a quarter is April 15 noon: 90 days less the hour lost in spring,
    // 7'772'400 seconds.
    EXPECT_EQ(calendar_.dateByAdding(C::quarter, 1, at(1736938800)), at(1744711200));
    // Adding 2^40 days is out of range and gives no date.
    EXPECT_EQ(calendar_.dateByAdding(C::day, 1LL << 40, kMoment), std::nullopt);
}

TEST_F(CalendarTest, SameDateToAGranularity) {
    struct Case {
        double other;
        C granularity;
        bool same;
    };
    // kMoment is just after midnight, so an hour earlier is the previous day but the same month,
    // and two days earlier falls in the previous year.
    const Case cases[] = {
        {1735772462 + 3600, C::day, true},
        {1735772462 - 3600, C::day, false},  // 23:01 the evening before
        {1735772462 - 3600, C::month, true},
        {1735772462 - 2 * 86400, C::year, false},
        {1735772462 + 30, C::minute, true},
        {1735772462 + 60, C::minute, false},
        {1735772462 + 2 * 86400, C::weekOfYear, true},  // Thursday and Saturday
        {1735772462 + 3 * 86400, C::weekOfYear, false},  // Sunday starts an en_US week
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calendar_.isDate(kMoment, at(c.other), c.granularity), c.same)
            << c.other << " granularity " << static_cast<int>(c.granularity);
    }
    // Today is judged against the current clock, so these two checks do not depend on kMoment.
    EXPECT_TRUE(calendar_.isDateInToday(Date::now()));
    EXPECT_FALSE(calendar_.isDateInToday(Date::now().addingTimeInterval(-2 * 86400)));
}

TEST(CalendarCurrentTest, FollowsTheLocalesCalendar) {
    {
        corvale::test::ScopedLocale scope("th_TH.UTF-8", "Asia/Bangkok");
        Calendar current = Calendar::current();
        // A Thai locale uses the Buddhist calendar, whose year runs 543 ahead of the Gregorian
        // one: 2025 reads as 2568.
        EXPECT_EQ(current.identifier(), "buddhist");
        EXPECT_EQ(current.component(C::year, kMoment), 2568);
        EXPECT_EQ(current.timeZone().identifier(), "Asia/Bangkok");
    }
    {
        corvale::test::ScopedLocale scope("de_DE.UTF-8", "Europe/Berlin");
        EXPECT_EQ(Calendar::current().identifier(), "gregorian");
        // The locale identifier drops the encoding suffix of de_DE.UTF-8.
        EXPECT_EQ(Calendar::current().locale().identifier(), "de_DE");
    }
}

}  // namespace
