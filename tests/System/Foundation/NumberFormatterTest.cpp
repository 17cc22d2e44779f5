/*
 * Checks number formatting by style, locale, digit limits and rounding. Each test builds a
 * NumberFormatter, sets its style, locale and digit bounds, then compares string() output with the
 * expected text.
 */
#include "System/Foundation/NumberFormatter.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ScopedLocale.h"

namespace {

using sys::Locale;
using sys::NumberFormatter;
using Style = sys::NumberFormatter::Style;

struct Case {
    double value;
    const char* expected;
};

class NumberFormatterTest : public ::testing::Test {
protected:
    // As a fixture member, scope_ is built before each test body and destroyed after it.
    corvale::test::ScopedLocale scope_{"en_US.UTF-8", "UTC"};
};

TEST_F(NumberFormatterTest, PercentWithDigitLimits) {
    NumberFormatter f;
    f.setNumberStyle(Style::percent);
    f.setLocale(Locale("en_US"));
    f.setMinimumIntegerDigits(1);
    f.setMaximumIntegerDigits(3);
    f.setMinimumFractionDigits(1);
    f.setMaximumFractionDigits(1);
    // Percent multiplies by 100 first: 0.001 becomes 0.1, and 12.34 becomes 1234, of which three
    // integer digits remain.
    const Case cases[] = {
        {0.5, "50.0%"},
        {0, "0.0%"},
        {0.001, "0.1%"},
        {1, "100.0%"},
        {12.34, "234.0%"},  // only the last three integer digits stay
        {0.2565, "25.6%"},  // ties go to the even digit, on the decimal value
        {0.2575, "25.8%"},
        {-0.5, "-50.0%"},
    };
    for (const Case& c : cases) EXPECT_EQ(f.string(c.value), c.expected) << c.value;
}

TEST_F(NumberFormatterTest, StylesAndTheirDefaults) {
    struct StyleCase {
        Style style;
        double value;
        const char* expected;
    };
    // 1234.5 lies halfway, so it goes to the even 1234, while 1235.5 goes up to 1236. Decimal
    // keeps three fraction digits, and percent keeps none, so 0.256 becomes 25.6 and then 26.
    const StyleCase cases[] = {
        {Style::none, 1234.5, "1234"},  // no grouping, no fraction, half to even
        {Style::none, 1235.5, "1236"},
        {Style::decimal, 1234.5678, "1,234.568"},
        {Style::percent, 0.256, "26%"},
    };
    for (const StyleCase& c : cases) {
        NumberFormatter f;
        f.setNumberStyle(c.style);
        EXPECT_EQ(f.string(c.value), c.expected) << c.value;
    }
    NumberFormatter integers;
    integers.setNumberStyle(Style::decimal);
    // Every digit of the largest int64 must come out exactly; a double cannot hold this value.
    EXPECT_EQ(integers.string(std::numeric_limits<std::int64_t>::max()), "9,223,372,036,854,775,807");
}

TEST_F(NumberFormatterTest, TrailingZerosDropped) {
    NumberFormatter f;
    f.setMinimumFractionDigits(0);
    f.setMaximumFractionDigits(16);
    // 1/3 fills all sixteen allowed fraction digits, and 1e20 is written out in full rather than
    // in exponent form.
    const Case cases[] = {
        {1.50, "1.5"}, {2.0, "2"}, {0.1, "0.1"}, {0.5, "0.5"}, {1234.5, "1234.5"},
        {-0.25, "-0.25"}, {1.0 / 3, "0.3333333333333333"}, {1e20, "100000000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(f.string(c.value), c.expected) << c.value;

    f.setLocale(Locale("de_DE"));
    EXPECT_EQ(f.string(1.5), "1,5");
}

TEST_F(NumberFormatterTest, OutOfRangeSettingsAreClamped) {
    NumberFormatter f;
    // The negative minimum and the huge maximum are both brought into range, so 0.125 still prints
    // its three digits.
    f.setMinimumFractionDigits(-3);
    f.setMaximumFractionDigits(5000);
    EXPECT_EQ(f.string(0.125), "0.125");
    // A minimum above the maximum raises the maximum.
    f.setMaximumFractionDigits(1);
    f.setMinimumFractionDigits(3);
    EXPECT_EQ(f.string(0.5), "0.500");
    EXPECT_EQ(f.string(std::nan("")), "NaN");
}

}  // namespace
