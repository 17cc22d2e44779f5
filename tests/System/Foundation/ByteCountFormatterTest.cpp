/*
 * Checks ByteCountFormatter::string on 64-bit counts in each count style and locale. File and
 * decimal styles count by 1000, while memory and binary styles count by 1024. The locale decides
 * words, plurals and decimal marks. Zero, negative counts and both int64 extremes are included.
 */
#include "System/Foundation/ByteCountFormatter.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/ScopedLocale.h"

namespace {

using sys::ByteCountFormatter;
using Style = sys::ByteCountFormatter::CountStyle;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct Case {
    std::int64_t bytes;
    const char* expected;
};

TEST(ByteCountFormatterTest, FileStyle) {
    // A fixed locale makes the words and separators predictable.
    corvale::test::ScopedLocale scope("en_US.UTF-8", "UTC");
    // Kilobytes show no fraction, megabytes one digit and larger units up to two, with halves
    // rounded up: 1'250'000 is 1.25 MB, shown as 1.3 MB. A value that rounds to 1000 of a unit
    // moves up: 999'500 bytes round to 1000 KB and show as 1 MB. kMin has no positive counterpart
    // in int64 yet still formats as -9.22 EB.
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {12, "12 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},  // halves round up
        {2500, "3 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},  // never "1,000 KB"
        {1'000'000, "1 MB"},
        {1'500'000, "1.5 MB"},
        {1'250'000, "1.3 MB"},
        {999'950'000, "1 GB"},
        {1'000'000'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {5'000'000'000'000, "5 TB"},
        {1'005'000'000'000'000, "1.01 PB"},
        {kMax, "9.22 EB"},
        {-1, "-1 byte"},
        {-12, "-12 bytes"},
        {-1500, "-2 KB"},
        {-1'500'000, "-1.5 MB"},
        {kMin, "-9.22 EB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteCountFormatter::string(c.bytes, Style::file), c.expected) << c.bytes;
        EXPECT_EQ(ByteCountFormatter::string(c.bytes, Style::decimal), c.expected) << c.bytes;
    }
}

TEST(ByteCountFormatterTest, MemoryStyleCounts1024) {
    corvale::test::ScopedLocale scope("en_US.UTF-8", "UTC");
    // 1000 bytes is below 1024, so it stays in bytes with a grouping comma; kMax is just under
    // 2^63 bytes, 8 times 2^60, so it shows as 8 EB.
    const Case cases[] = {
        {1000, "1,000 bytes"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {1'048'576, "1 MB"},
        {1'572'864, "1.5 MB"},
        {kMax, "8 EB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteCountFormatter::string(c.bytes, Style::memory), c.expected) << c.bytes;
        EXPECT_EQ(ByteCountFormatter::string(c.bytes, Style::binary), c.expected) << c.bytes;
    }
}

TEST(ByteCountFormatterTest, WordsAndDigitsOfTheLocale) {
    corvale::test::ScopedLocale scope("de_DE.UTF-8", "UTC");
    // German words and a decimal comma, and Byte takes no plural.
    const Case cases[] = {
        {0, "Null KB"},
        {1, "1 Byte"},
        {12, "12 Byte"},
        {1'500'000, "1,5 MB"},
        {1'234'567'890, "1,23 GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteCountFormatter::string(c.bytes, Style::file), c.expected) << c.bytes;
    }
}

}  // namespace
