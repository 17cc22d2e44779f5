/*
 * Checks the kit's number helpers for double and float under US English in UTC. It covers time
 * codes split from seconds and duration text from the platform components formatter. It checks
 * that the shared positional formatters give the same answers from many threads and that percent
 * text keeps the US form. It also covers fixed-decimal text and rounding, conversion to a 64-bit
 * integer and trailing-zero removal, which follows the current locale. NaN, infinities and
 * out-of-range input give zeros, empty text or no value rather than stopping the process.
 */
#include "CorvaleKit/foundation/DoubleExt.h"
#include "CorvaleKit/foundation/FloatExt.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ScopedLocale.h"

namespace {

using Style = sys::DateComponentsFormatter::UnitsStyle;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class DoubleExtTest : public ::testing::Test {
protected:
    corvale::test::ScopedLocale scope_{"en_US.UTF-8", "UTC"};
};

TEST_F(DoubleExtTest, TimeCodes) {
    struct Case {
        double seconds;
        std::int64_t hour, minute, second, millisecond;
        const char* hms;
        const char* srt;
        const char* ms;
    };
    // 3725.5 seconds splits into 1 hour (3600), 2 minutes (120), 5 seconds and 500 milliseconds;
    // minuteSecondMS leaves the hour out.
    const Case cases[] = {
        {3725.5, 1, 2, 5, 500, "1:02:05.500", "01:02:05,500", "2:05.500"},
        {0, 0, 0, 0, 0, "0:00:00.000", "00:00:00,000", "0:00.000"},
        {59.999, 0, 0, 59, 999, "0:00:59.999", "00:00:59,999", "0:59.999"},
        {3600.0 * 3601, 1, 0, 0, 0, "1:00:00.000", "01:00:00,000", "0:00.000"},  // hours wrap at 3600
        {360000.25, 100, 0, 0, 250, "100:00:00.250", "100:00:00,250", "0:00.250"},
        // No number of seconds: every part 0 rather than a stop.
        {kNaN, 0, 0, 0, 0, "0:00:00.000", "00:00:00,000", "0:00.000"},
        {kInfinity, 0, 0, 0, 0, "0:00:00.000", "00:00:00,000", "0:00.000"},
        {-kInfinity, 0, 0, 0, 0, "0:00:00.000", "00:00:00,000", "0:00.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corvale::hour(c.seconds), c.hour) << c.seconds;
        EXPECT_EQ(corvale::minute(c.seconds), c.minute) << c.seconds;
        EXPECT_EQ(corvale::second(c.seconds), c.second) << c.seconds;
        EXPECT_EQ(corvale::millisecond(c.seconds), c.millisecond) << c.seconds;
        EXPECT_EQ(corvale::hourMinuteSecondMS(c.seconds), c.hms) << c.seconds;
        EXPECT_EQ(corvale::hourMinuteSecondMSSRT(c.seconds), c.srt) << c.seconds;
        EXPECT_EQ(corvale::minuteSecondMS(c.seconds), c.ms) << c.seconds;
    }
    // Seconds × 1000 leaves the range of a double: no milliseconds rather than a stop.
    EXPECT_EQ(corvale::millisecond(1e306), 0);
}

TEST_F(DoubleExtTest, Durations) {
    // 3725 seconds reads as 1 h 2 min 5 s in every style; asSecString keeps the whole count as
    // seconds, with a grouping separator.
    EXPECT_EQ(corvale::asString(3725.0, Style::full), "1 hour, 2 minutes, 5 seconds");
    EXPECT_EQ(corvale::asString(3725.0, Style::brief), "1hr 2min 5sec");
    EXPECT_EQ(corvale::asSecString(3725.0, Style::abbreviated), "3,725s");
    EXPECT_EQ(corvale::asStringDurationTime(3725.0), "1h 2m 5s");
    EXPECT_EQ(corvale::asString(3725.0f, Style::short_), "1 hr, 2 min, 5 sec");
    EXPECT_EQ(corvale::asSecString(65.0f, Style::full), "65 seconds");
    // NaN and a style value outside the enumeration both give empty text.
    EXPECT_EQ(corvale::asString(kNaN, Style::full), "");
    EXPECT_EQ(corvale::asString(3725.0, static_cast<Style>(42)), "");
}

TEST_F(DoubleExtTest, SharedPositionalFormatters) {
    struct Case {
        double seconds;
        const char* positional;
        const char* brief;
    };
    const Case cases[] = {
        {3725, "1:02:05", "1h 2m 5s"},
        {5, "0:00:05", "5s"},
        {3600, "1:00:00", "1h"},
        {0, "0:00:00", "0s"},
        {kNaN, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corvale::asPositionalTime(c.seconds), c.positional) << c.seconds;
        EXPECT_EQ(corvale::asPositionalTimeShort(c.seconds), c.brief) << c.seconds;
    }
    // Both calls return the same object, so positional() hands out one shared formatter.
    EXPECT_EQ(&corvale::DoubleExt::DateComponents::positional(),
              &corvale::DoubleExt::DateComponents::positional());

    // Read from many threads at once, the shared formatters answer as from one.
    std::vector<std::thread> threads;
    // Each thread counts its mismatches in its own slot, so no two threads write the same element.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 50; ++i) {
                if (corvale::asPositionalTime(3725) != "1:02:05") ++wrong[t];
                if (corvale::asPositionalTimeShort(3600) != "1h") ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Read only after every join, when no thread writes any more.
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST_F(DoubleExtTest, PercentIsAlwaysEnUS) {
    // Under German rules a locale-following format would show a decimal comma; the expected texts
    // all use a point.
    corvale::test::ScopedLocale german("de_DE.UTF-8", "UTC");
    struct Case {
        std::string text;
        const char* expected;
    };
    // 12.34 is 1234%, of which only the last three integer digits survive, giving 234.0%.
    const Case cases[] = {
        {corvale::asPercent11(0.5), "50.0%"},
        {corvale::asPercent11(12.34), "234.0%"},  // three integer digits at most
        {corvale::asPercent11(0.2565), "25.6%"},
        {corvale::asPercent(0.256, 0, 2), "25.6%"},
        {corvale::asPercent(0.5, 2, 2), "50.00%"},
        {corvale::asPercent(0.5f, 2), "50.0%"},
        {corvale::asPercent(0.1234f, 3), "12.34%"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST_F(DoubleExtTest, FixedDecimalsAndRounding) {
    EXPECT_EQ(corvale::formatToString0f(2.5), "2");
    EXPECT_EQ(corvale::formatToString1f(0.25), "0.2");
    EXPECT_EQ(corvale::formatToString2f(1.005), "1.00");  // 1.005 lies just below in binary
    EXPECT_EQ(corvale::formatToString2f(-3.14159), "-3.14");
    EXPECT_EQ(corvale::formatToString1f(2.25f), "2.2");
    // 1e300 with no decimals prints all 301 integer digits rather than an exponent.
    EXPECT_EQ(corvale::formatToString0f(1e300).size(), 301u);

    struct Case {
        double value;
        int places;
        double expected;
    };
    // rounded rounds halves away from zero (2.25 → 2.3, −2.25 → −2.3, 2.5 → 3); negative places
    // round left of the point (1234.5 at −2 → 1200), and extreme place counts keep the value or
    // give 0.
    const Case cases[] = {
        {2.25, 1, 2.3},        {-2.25, 1, -2.3},  {1234.5678, 2, 1234.57},
        {2.5, 0, 3},           {1234.5, -2, 1200}, {1.5, 400, 1.5},
        {1234.5, -400, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(corvale::rounded(c.value, c.places), c.expected) << c.value << " " << c.places;
    }
    EXPECT_TRUE(std::isnan(corvale::rounded(kNaN, 2)));
    EXPECT_FLOAT_EQ(corvale::rounded(2.25f, 1), 2.3f);
}

TEST_F(DoubleExtTest, ToIntRoundsTiesToEven) {
    struct Case {
        double value;
        std::optional<std::int64_t> expected;
    };
    // Unlike rounded, toInt rounds halves to even (2.5 → 2, 3.5 → 4); −2^63 fits exactly, while
    // 2^63 and beyond, infinity and NaN give no value.
    const Case cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {2.4, 2},
        {2.6, 3},
        {-0.4, 0},
        {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
        {9223372036854775808.0, std::nullopt},  // 2^63
        {1e19, std::nullopt},
        {kInfinity, std::nullopt},
        {kNaN, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(corvale::toInt(c.value), c.expected) << c.value;
}

TEST_F(DoubleExtTest, RemoveZerosFromEnd) {
    EXPECT_EQ(corvale::removeZerosFromEnd(1.50), "1.5");
    EXPECT_EQ(corvale::removeZerosFromEnd(2.0), "2");
    EXPECT_EQ(corvale::removeZerosFromEnd(0.125), "0.125");
    EXPECT_EQ(corvale::removeZerosFromEnd(12345.5), "12345.5");
    corvale::test::ScopedLocale german("de_DE.UTF-8", "UTC");
    // The decimal separator follows the current locale here, unlike in the percent helpers.
    EXPECT_EQ(corvale::removeZerosFromEnd(1.50), "1,5");
}

}  // namespace
