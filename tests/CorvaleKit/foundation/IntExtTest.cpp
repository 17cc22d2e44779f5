/*
 * Tests integer helpers: digit counts across power-of-ten boundaries and the int64 extremes, and
 * splitting seconds into hours, minutes and seconds with their texts. It also covers millisecond
 * conversion and the locale-dependent size and duration formatters. The formatter test pins an
 * English locale and UTC so the expected texts stay stable.
 */
#include "CorvaleKit/foundation/IntExt.h"

#include <cstdint>
#include <limits>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/support/ScopedLocale.h"

namespace {

using Style = sys::DateComponentsFormatter::UnitsStyle;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(IntExtTest, DigitCount) {
    struct Case {
        std::int64_t value;
        int digits;
    };
    // Negatives count digits without the sign, so -120 has 3. The minimum, whose magnitude does
    // not fit in int64, still has 19.
    const Case cases[] = {
        {0, 1},
        {9, 1},
        {10, 2},
        {99, 2},
        {9999, 4},
        {10000, 5},
        {99'999'999, 8},
        {100'000'000, 9},
        {9'999'999'999'999'999, 16},
        {10'000'000'000'000'000, 17},
        {999'999'999'999'999'999, 18},
        {kMax, 19},
        {-1, 1},
        {-120, 3},
        {kMin, 19},
    };
    for (const Case& c : cases) EXPECT_EQ(corvale::digitCount(c.value), c.digits) << c.value;
}

TEST(IntExtTest, MinutesAndSeconds) {
    EXPECT_EQ(corvale::secondsToHoursMinutesSeconds(3725), std::make_tuple(1, 2, 5));
    // A negative input gives each part the same sign: -3725 is -1 hour, -2 minutes, -5 seconds.
    EXPECT_EQ(corvale::secondsToHoursMinutesSeconds(-3725), std::make_tuple(-1, -2, -5));
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // Hours appear only from 3600 up and are not capped at two digits, so 360000 seconds is 100
    // hours.
    const Case cases[] = {
        {0, "00:00"},
        {59, "00:59"},
        {307, "05:07"},
        {3599, "59:59"},
        {3600, "01:00:00"},
        {3725, "01:02:05"},
        {360000, "100:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(corvale::secondsToMinutesSecondsStr(c.seconds), c.text) << c.seconds;
}

TEST(IntExtTest, ConversionsAndFormatters) {
    corvale::test::ScopedLocale scope("en_US.UTF-8", "UTC");
    EXPECT_DOUBLE_EQ(corvale::msToSeconds(1500), 1.5);
    EXPECT_DOUBLE_EQ(corvale::msToSeconds(-250), -0.25);
    EXPECT_EQ(corvale::fileSizeStr(0), "Zero KB");
    EXPECT_EQ(corvale::fileSizeStr(1'500'000), "1.5 MB");
    EXPECT_EQ(corvale::asString(std::int64_t{3725}, Style::abbreviated), "1h 2m 5s");
    EXPECT_EQ(corvale::asString(65, Style::positional), "1:05");  // a plain int picks the integer form
    EXPECT_EQ(corvale::asSecString(std::int64_t{90}, Style::full), "90 seconds");
    // A whole hour shows only the hour unit.
    EXPECT_EQ(corvale::asStringDurationTime(3600), "1h");
}

}  // namespace
