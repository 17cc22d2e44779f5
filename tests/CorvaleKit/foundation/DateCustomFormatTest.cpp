#include "CorvaleKit/foundation/DateExt.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/DateFormatter.h"
#include "System/Foundation/StringUnicode.h"
#include "System/Foundation/TimeZone.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TempHome.h"

namespace {

using corvale::formatTimeStringCustom;
using sys::Date;

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// A zone in which it is now between 20:00 and 21:00, so that "earlier today" and "yesterday
// evening" are both a fixed number of hours away whatever the hour the test runs at.
std::string eveningZone() {
    double now = Date::now().timeIntervalSince1970();
    int utcHour = static_cast<int>(std::fmod(now, kDay) / kHour);
    int offset = 20 - utcHour;
    if (offset > 14) offset -= 24;
    return sys::TimeZone::withSecondsFromGMT(offset * 3600)->identifier();
}

std::string pattern(const Date& date, const char* format, const char* locale) {
    sys::DateFormatter formatter;
    formatter.setLocale(sys::Locale(locale));
    formatter.setDateFormat(format);
    return formatter.string(date);
}

// The kit texts come from a kit bundle whose German table the test ships; the process finds
// it once, so every test here reads German texts.
class DateCustomFormatTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        sys::Bundle::overrideMainBundleForTesting(
            sys::URL::fileURLWithPath(corvale::test::fixture("dates/KitHost").string(), true));
        scope_.emplace("de_DE.UTF-8", eveningZone());
    }
    void TearDown() override {
        scope_.reset();
        TempHome::TearDown();
    }

    std::optional<corvale::test::ScopedLocale> scope_;
};

TEST_F(DateCustomFormatTest, RecentDatesReadAsKitTexts) {
    struct Case {
        double offset;
        const char* expected;
    };
    const Case cases[] = {
        {-30, "Gerade eben"},
        {-59 * kMinute, "vor 59 Minuten"},
        {-1 * kMinute - 5, "vor 1 Minuten"},  // one format serves every count
        // The translation names its argument and carries a directive that takes none: the
        // count goes where it is named, the rest stays as written.
        {-11 * kHour - 59 * kMinute, "vor 11 Std. (%s)"},
        // Later than now: the counts are signed.
        {3 * kMinute + 30, "vor -3 Minuten"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatTimeStringCustom(Date::now().addingTimeInterval(c.offset)), c.expected)
            << c.offset;
    }
}

TEST_F(DateCustomFormatTest, OlderDatesReadAsTimesAndDays) {
    Date now = Date::now();
    Date earlierToday = now.addingTimeInterval(-12 * kHour);
    EXPECT_EQ(formatTimeStringCustom(earlierToday), pattern(earlierToday, "HH:mm", "de_DE"));

    for (double days : {22 * kHour / kDay, 1.0, 6.0}) {
        Date date = now.addingTimeInterval(-days * kDay);
        std::string expected = sys::uppercased(pattern(date, "EEE HH:mm", "de_DE"));
        EXPECT_EQ(formatTimeStringCustom(date), expected) << days;
    }

    Date weekAgo = now.addingTimeInterval(-7 * kDay);
    bool sameYear = pattern(weekAgo, "yyyy", "de_DE") == pattern(now, "yyyy", "de_DE");
    EXPECT_EQ(formatTimeStringCustom(weekAgo),
              sys::uppercased(pattern(weekAgo, sameYear ? "MMM d" : "yyyy MMM d", "de_DE")));

    Date longAgo = now.addingTimeInterval(-400 * kDay);
    EXPECT_EQ(formatTimeStringCustom(longAgo), sys::uppercased(pattern(longAgo, "yyyy MMM d", "de_DE")));
}

TEST_F(DateCustomFormatTest, LocaleNamesTheWeekdayLanguage) {
    Date date = Date::now().addingTimeInterval(-2 * kDay);
    EXPECT_EQ(formatTimeStringCustom(date, "en_US"), sys::uppercased(pattern(date, "EEE HH:mm", "en_US")));
    EXPECT_EQ(formatTimeStringCustom(date, "fr_FR"), sys::uppercased(pattern(date, "EEE HH:mm", "fr_FR")));
    // Handed over unchecked: an unknown identifier falls back to the root locale's names.
    EXPECT_FALSE(formatTimeStringCustom(date, "xx_NOPE").empty());
}

}  // namespace
