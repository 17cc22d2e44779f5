/*
 * Tests DateComponentsFormatter turning a number of seconds into text in each units style, under
 * each zero-formatting behaviour, with seconds as the only unit, in other locales, and for inputs
 * it must refuse. The fixture fixes locale and time zone for each test. text() builds a fresh
 * formatter limited to hours, minutes and seconds, so no case inherits settings from another. A
 * nullopt result is the formatter's answer for anything it cannot write.
 */
#include "System/Foundation/DateComponentsFormatter.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ScopedLocale.h"

namespace {

using sys::CalendarComponent;
using sys::DateComponentsFormatter;
using sys::Locale;
using Style = DateComponentsFormatter::UnitsStyle;
using Zero = DateComponentsFormatter::ZeroFormattingBehavior;

class DateComponentsFormatterTest : public ::testing::Test {
protected:
    corvale::test::ScopedLocale scope_{"en_US.UTF-8", "UTC"};

    // A new formatter on each call keeps settings from leaking between cases and styles.
    static std::optional<std::string> text(double seconds, Style style, Zero zero = Zero::default_) {
        DateComponentsFormatter f;
        f.setAllowedUnits({CalendarComponent::hour, CalendarComponent::minute, CalendarComponent::second});
        f.setUnitsStyle(style);
        f.setZeroFormattingBehavior(zero);
        return f.string(seconds);
    }
};

TEST_F(DateComponentsFormatterTest, EveryStyle) {
    struct Case {
        double seconds;
        const char* positional;
        const char* abbreviated;
        const char* shortText;
        const char* full;
        const char* spellOut;
        const char* brief;
    };
    const Case cases[] = {
        {3725, "1:02:05", "1h 2m 5s", "1 hr, 2 min, 5 sec", "1 hour, 2 minutes, 5 seconds",
         "one hour, two minutes, five seconds", "1hr 2min 5sec"},
        {0, "0:00", "0s", "0 sec", "0 seconds", "zero seconds", "0sec"},
        {5, "0:05", "5s", "5 sec", "5 seconds", "five seconds", "5sec"},
        {65, "1:05", "1m 5s", "1 min, 5 sec", "1 minute, 5 seconds", "one minute, five seconds",
         "1min 5sec"},
        {3600, "1:00:00", "1h", "1 hr", "1 hour", "one hour", "1hr"},
        {3605, "1:00:05", "1h 5s", "1 hr, 5 sec", "1 hour, 5 seconds", "one hour, five seconds",
         "1hr 5sec"},
        {360000, "100:00:00", "100h", "100 hr", "100 hours", "one hundred hours", "100hr"},
        // Rounded to the nearest second.
        {59.6, "1:00", "1m", "1 min", "1 minute", "one minute", "1min"},
        {-65, "-1:05", "-1m 5s", "-1 min, 5 sec", "-1 minute, 5 seconds",
         "-one minute, five seconds", "-1min 5sec"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.seconds, Style::positional), c.positional) << c.seconds;
        EXPECT_EQ(text(c.seconds, Style::abbreviated), c.abbreviated) << c.seconds;
        EXPECT_EQ(text(c.seconds, Style::short_), c.shortText) << c.seconds;
        EXPECT_EQ(text(c.seconds, Style::full), c.full) << c.seconds;
        EXPECT_EQ(text(c.seconds, Style::spellOut), c.spellOut) << c.seconds;
        EXPECT_EQ(text(c.seconds, Style::brief), c.brief) << c.seconds;
    }
}

TEST_F(DateComponentsFormatterTest, ZeroFormattingBehaviours) {
    struct Case {
        double seconds;
        Style style;
        Zero zero;
        const char* expected;
    };
    const Case cases[] = {
        {5, Style::positional, Zero::pad, "0:00:05"},
        {3725, Style::positional, Zero::pad, "1:02:05"},
        {65, Style::positional, Zero::dropLeading, "1:05"},
        {3600, Style::abbreviated, Zero::pad, "1h 0m 0s"},
        {3600, Style::abbreviated, Zero::none, "1h 0m 0s"},
        {3600, Style::abbreviated, Zero::dropLeading, "1h 0m 0s"},
        {3600, Style::abbreviated, Zero::dropTrailing, "1h"},
        {5, Style::abbreviated, Zero::dropTrailing, "0h 0m 5s"},
        {5, Style::abbreviated, Zero::dropLeading, "5s"},
        {3605, Style::abbreviated, Zero::dropMiddle, "1h 5s"},
        {3605, Style::abbreviated, Zero::dropLeading, "1h 0m 5s"},
        {3605, Style::abbreviated, Zero::dropAll, "1h 5s"},
        {0, Style::abbreviated, Zero::dropAll, "0s"},
        {0, Style::full, Zero::pad, "0 hours, 0 minutes, 0 seconds"},
        {65, Style::abbreviated, Zero::dropLeading | Zero::dropTrailing, "1m 5s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.seconds, c.style, c.zero), c.expected)
            << c.seconds << " style " << static_cast<int>(c.style) << " zero " << static_cast<unsigned>(c.zero);
    }
}

TEST_F(DateComponentsFormatterTest, SecondsOnly) {
    DateComponentsFormatter f;
    f.setAllowedUnits({CalendarComponent::second});
    // With seconds the only unit, 3725 is not split; the named styles group digits with the
    // locale's comma while positional prints the bare number.
    const std::pair<Style, const char*> cases[] = {
        {Style::positional, "3725"},
        {Style::abbreviated, "3,725s"},
        {Style::full, "3,725 seconds"},
        {Style::brief, "3,725sec"},
    };
    for (const auto& [style, expected] : cases) {
        f.setUnitsStyle(style);
        EXPECT_EQ(f.string(3725), expected) << static_cast<int>(style);
    }
}

TEST_F(DateComponentsFormatterTest, InLocale) {
    DateComponentsFormatter f;
    f.setLocale(Locale("de_DE"));
    f.setUnitsStyle(Style::full);
    // German joins the last unit with "und" and chooses singular or plural unit names per count.
    EXPECT_EQ(f.string(3725), "1 Stunde, 2 Minuten und 5 Sekunden");
    f.setUnitsStyle(Style::positional);
    EXPECT_EQ(f.string(3725), "1:02:05");
    f.setLocale(Locale("da_DK"));
    // Danish positional text uses a dot as separator; setLocale swaps the locale and keeps the
    // style set earlier.
    EXPECT_EQ(f.string(3725), "1.02.05");
}

TEST_F(DateComponentsFormatterTest, NothingForWhatItCannotWrite) {
    const double nothing[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300};
    for (double seconds : nothing) EXPECT_EQ(text(seconds, Style::full), std::nullopt) << seconds;
    // A value cast outside the declared styles yields nullopt rather than falling back to some
    // style.
    EXPECT_EQ(text(65, static_cast<Style>(9)), std::nullopt);

    DateComponentsFormatter days;
    days.setAllowedUnits({CalendarComponent::day, CalendarComponent::hour});
    // Allowing day together with hour yields no text, even for exactly one hour.
    EXPECT_EQ(days.string(3600), std::nullopt);
}

}  // namespace
