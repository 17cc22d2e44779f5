/*
 * Pins the locale to US English and the zone to Berlin for every test. Under that setting it
 * checks the relative time text and the fixed-pattern formatters in the current zone. It also
 * checks two calendar helpers: distance subtracts one component of each date on its own, while
 * fullDistance counts whole elapsed units and yields no value for weekday and quarter. The fixed
 * moment lies just after midnight in Berlin, so Berlin and UTC put it on different days.
 */
#include "CorvaleKit/foundation/DateExt.h"

#include <gtest/gtest.h>

#include "System/Foundation/Calendar.h"
#include "tests/support/ScopedLocale.h"

namespace {

using sys::Calendar;
using sys::Date;
using C = sys::Calendar::Component;

Date at(double secondsSince1970) {
    return Date::fromTimeIntervalSince1970(secondsSince1970);
}

// 2025-01-02 00:01:02 in Berlin, 2025-01-01 23:01:02 UTC.
const Date kMoment = at(1735772462);
// Noon in Berlin on 31 January, 1 February and 15 March 2025.
const Date kJan31 = at(1738321200);
const Date kFeb1 = at(1738321200 + 86400);
const Date kMar15 = at(1742036400);

class DateExtTest : public ::testing::Test {
protected:
    // Each test runs under this locale and zone; a ScopedLocale made inside a test switches them
    // again until that test ends.
    corvale::test::ScopedLocale scope_{"en_US.UTF-8", "Europe/Berlin"};
};

TEST_F(DateExtTest, TimeAgoInTheCurrentLanguage) {
    Date now = Date::now();
    EXPECT_EQ(corvale::timeAgoDisplay(now.addingTimeInterval(-3 * 3600 - 30)), "3 hours ago");
    // A positive offset gives the future form; the extra 60 seconds keep the text at two whole
    // days while the clock moves on.
    EXPECT_EQ(corvale::timeAgoDisplay(now.addingTimeInterval(2 * 86400 + 60)), "in 2 days");
    corvale::test::ScopedLocale german("de_DE.UTF-8", "Europe/Berlin");
    EXPECT_EQ(corvale::timeAgoDisplay(Date::now().addingTimeInterval(-3 * 3600 - 30)), "vor 3 Stunden");
}

TEST_F(DateExtTest, FixedPatternsInTheCurrentZone) {
    EXPECT_EQ(corvale::formatTimeStringShow(kMoment), "2025-01-02 00:01");
    EXPECT_EQ(corvale::formatTimeStringShowNoYear(kMoment), "01-02 00:01");
    corvale::test::ScopedLocale utc("en_US.UTF-8", "UTC");
    // In UTC the same instant falls an hour earlier, on the previous day, so both the day and the
    // time differ from the Berlin text.
    EXPECT_EQ(corvale::formatTimeStringShow(kMoment), "2025-01-01 23:01");
}

TEST_F(DateExtTest, DistanceComparesComponentsOnTheirOwn) {
    Calendar calendar = Calendar::current();
    struct Case {
        Date date;
        Date from;
        C only;
        std::int64_t expected;
    };
    // Component differences, not elapsed time: hour 0 of kMoment against hour 12 of kJan31 gives 0
    // − 12 = −12, and a year against the previous year gives 1 even though only two days passed.
    const Case cases[] = {
        {kFeb1, kJan31, C::day, 1 - 31},  // the day of the month, not elapsed days
        {kFeb1, kJan31, C::month, 1},
        {kJan31, kFeb1, C::month, -1},
        {kMoment, kJan31, C::hour, 0 - 12},
        {kMoment, at(1735772462 - 2 * 86400), C::year, 1},  // 31 December 2024
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corvale::distance(c.date, c.from, c.only, calendar), c.expected)
            << static_cast<int>(c.only);
    }
}

TEST_F(DateExtTest, FullDistanceCountsWholeUnits) {
    Calendar calendar = Calendar::current();
    struct Case {
        Date date;
        Date from;
        C unit;
        std::optional<std::int64_t> expected;
    };
    // kJan31 to kMar15 spans 43 days, so 43 × 24 = 1032 hours, but only one whole month; kJan31 to
    // kFeb1 is one whole day and no whole month.
    const Case cases[] = {
        {kJan31, kFeb1, C::day, 1},
        {kFeb1, kJan31, C::day, -1},
        {kJan31, kFeb1, C::month, 0},
        {kJan31, kMar15, C::month, 1},
        {kJan31, kMar15, C::hour, 43 * 24},
        {kJan31, kFeb1, C::weekday, std::nullopt},
        {kJan31, kFeb1, C::quarter, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corvale::fullDistance(c.date, c.from, c.unit, calendar), c.expected)
            << static_cast<int>(c.unit);
    }
}

}  // namespace
