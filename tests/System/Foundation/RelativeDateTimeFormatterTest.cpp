/*
 * Checks relative date phrases against a fixed reference moment, with the locale pinned to US
 * English and the zone to UTC. A helper formats a date shifted from that reference. The first test
 * steps offsets from zero up to years and expects the largest whole unit. The other tests cover
 * the short, abbreviated and spell-out styles, a German locale, and the named style that yields
 * yesterday, tomorrow and now.
 */
#include "System/Foundation/RelativeDateTimeFormatter.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedLocale.h"

namespace {

using sys::Date;
using sys::Locale;
using sys::RelativeDateTimeFormatter;
using Style = sys::RelativeDateTimeFormatter::UnitsStyle;

// 2025-06-15 12:00:00 UTC, a Sunday.
const Date kReference = Date::fromTimeIntervalSince1970(1749988800);
constexpr double kDay = 86400;

class RelativeDateTimeFormatterTest : public ::testing::Test {
protected:
    // Lives as long as each test, so every expectation sees the same locale and zone. The German
    // test sets a locale on its own formatter instead.
    corvale::test::ScopedLocale scope_{"en_US.UTF-8", "UTC"};

    // Formats kReference moved by offset seconds, measured against kReference itself. A negative
    // offset reads as past ("ago") and a positive one as future ("in").
    std::string text(double offset, Style style = Style::full) const {
        RelativeDateTimeFormatter f;
        f.setUnitsStyle(style);
        return f.localizedString(kReference.addingTimeInterval(offset), kReference);
    }
};

TEST_F(RelativeDateTimeFormatterTest, NamesTheLargestWholeUnit) {
    struct Case {
        double offset;
        const char* expected;
    };
    // Units are cut toward zero, never rounded. So -0.5 reads "0 seconds ago", while exactly 0
    // reads "in 0 seconds". Likewise -3h59m gives "3 hours ago", not four.
    const Case cases[] = {
        {0, "in 0 seconds"},
        {-0.5, "0 seconds ago"},
        {-30, "30 seconds ago"},
        {-59.9, "59 seconds ago"},  // whole units only
        {-90, "1 minute ago"},
        {-3 * 3600 - 59 * 60, "3 hours ago"},
        {45 * 60, "in 45 minutes"},
        {2 * kDay + 5, "in 2 days"},
        {-6 * kDay, "6 days ago"},
        {-8 * kDay, "1 week ago"},
        {-40 * kDay, "1 month ago"},
        {-400 * kDay, "1 year ago"},
        {3 * 365 * kDay, "in 2 years"},  // 2028 is a leap year: three years less a day
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.offset), c.expected) << c.offset;
}

TEST_F(RelativeDateTimeFormatterTest, UnitsStylesAndLanguages) {
    EXPECT_EQ(text(-3 * 3600, Style::short_), "3 hr. ago");
    EXPECT_EQ(text(-3 * 3600, Style::abbreviated), "3h ago");
    EXPECT_EQ(text(-3 * 3600, Style::spellOut), "three hours ago");

    RelativeDateTimeFormatter german;
    german.setLocale(Locale("de_DE"));
    EXPECT_EQ(german.localizedString(kReference.addingTimeInterval(-3 * 3600), kReference),
              "vor 3 Stunden");
    EXPECT_EQ(german.localizedString(kReference.addingTimeInterval(2 * kDay), kReference),
              "in 2 Tagen");
}

TEST_F(RelativeDateTimeFormatterTest, NamedStyleUsesWords) {
    RelativeDateTimeFormatter f;
    f.setDateTimeStyle(RelativeDateTimeFormatter::DateTimeStyle::named);
    EXPECT_EQ(f.localizedString(kReference.addingTimeInterval(-kDay), kReference), "yesterday");
    EXPECT_EQ(f.localizedString(kReference.addingTimeInterval(kDay), kReference), "tomorrow");
    EXPECT_EQ(f.localizedString(kReference, kReference), "now");
}

}  // namespace
