/*
 * Checks the DateKit helpers under US English in Berlin. Each string getter must format the
 * current moment with its fixed pattern. The two good-date checks compare a yyyy-MM-dd day with
 * today and reject any text that is not exactly such a day. The local format helper uses a
 * formatter with no locale set, which picks up the scoped locale, and the getters are compared
 * against it.
 */
#include "CorvaleKit/foundation/DateKit.h"

#include <string>

#include <gtest/gtest.h>

#include "System/Foundation/Date.h"
#include "System/Foundation/DateFormatter.h"
#include "tests/support/ScopedLocale.h"

namespace {

using corvale::DateKit;
using sys::Date;

std::string format(const Date& date, const char* pattern) {
    sys::DateFormatter formatter;
    formatter.setDateFormat(pattern);
    return formatter.string(date);
}

class DateKitTest : public ::testing::Test {
protected:
    corvale::test::ScopedLocale scope_{"en_US.UTF-8", "Europe/Berlin"};
};

TEST_F(DateKitTest, GettersFormatTheMomentOfTheCall) {
    struct Case {
        std::string (*getter)();
        const char* pattern;
        const char* atNewYear;  // the pattern at 2025-01-02 00:01:02 in Berlin
    };
    const Case cases[] = {
        {&DateKit::getTimeString, "yyyyMMdd-HHmmss", "20250102-000102"},
        {&DateKit::getHourStringShort, "HH:mm:ss", "00:01:02"},
        {&DateKit::getTimeStringShort, "MMdd-HHmmss", "0102-000102"},
        {&DateKit::getTimeStringShortNoSeconds, "MMdd-HHmm", "0102-0001"},
        {&DateKit::getTimeString2, "yyyy-MM-dd HH:mm:ss", "2025-01-02 00:01:02"},
        {&DateKit::getTimeString3, "dd.MM.yyyy HH:mm", "02.01.2025 00:01"},
        {&DateKit::getDateString, "yyyyMMdd", "20250102"},
        {&DateKit::getDateString2, "yyyy-MM-dd", "2025-01-02"},
    };
    for (const Case& c : cases) {
        // Confirms the reference pattern itself at a fixed instant before the clock-dependent
        // comparison below.
        EXPECT_EQ(format(Date::fromTimeIntervalSince1970(1735772462), c.pattern), c.atNewYear);
        // The clock may tick between the reads; the getter's text is one of the two.
        std::string before = format(Date::now(), c.pattern);
        std::string text = c.getter();
        std::string after = format(Date::now(), c.pattern);
        EXPECT_TRUE(text == before || text == after) << c.pattern << ": " << text;
    }
}

TEST_F(DateKitTest, GoodDateAgainstNow) {
    Date now = Date::now();
    std::string yesterday = format(now.addingTimeInterval(-86400), "yyyy-MM-dd");
    std::string today = format(now, "yyyy-MM-dd");
    std::string tomorrow = format(now.addingTimeInterval(86400), "yyyy-MM-dd");

    // isGoodDateAfter holds for today and earlier days, and isGoodDateBefore holds only for later
    // days, so today counts as after but not as before.
    EXPECT_TRUE(DateKit::isGoodDateAfter(yesterday));
    EXPECT_TRUE(DateKit::isGoodDateAfter(today));
    EXPECT_FALSE(DateKit::isGoodDateAfter(tomorrow));
    EXPECT_FALSE(DateKit::isGoodDateBefore(yesterday));
    EXPECT_FALSE(DateKit::isGoodDateBefore(today));
    EXPECT_TRUE(DateKit::isGoodDateBefore(tomorrow));
}

TEST_F(DateKitTest, TextsThatAreNoDayAnswerFalse) {
    // Month 13, day 30 of February, an added time part, compact digits, a word and a trailing
    // blank each fail both checks.
    for (const char* text : {"", "2025-13-01", "2025-02-30", "2025-01-02T10:00", "20250102",
                             "yesterday", "2025-01-02 "}) {
        EXPECT_FALSE(DateKit::isGoodDateAfter(text)) << "'" << text << "'";
        EXPECT_FALSE(DateKit::isGoodDateBefore(text)) << "'" << text << "'";
    }
}

TEST_F(DateKitTest, TheDayIsReadAsAGregorianDayInAnyLocale) {
    // In the Buddhist calendar of th_TH the year 2100 lies in the past and Arabic-Indic
    // digits would be expected in ar_EG; the ISO day is the same day everywhere.
    for (const char* locale : {"th_TH.UTF-8", "ar_EG.UTF-8", "fa_IR.UTF-8"}) {
        // Locale and zone change together for each iteration; the results must still be those of a
        // Gregorian, ASCII-digit reading of the text.
        corvale::test::ScopedLocale scope(locale, "Asia/Bangkok");
        EXPECT_TRUE(DateKit::isGoodDateBefore("2100-01-01")) << locale;
        EXPECT_FALSE(DateKit::isGoodDateAfter("2100-01-01")) << locale;
        EXPECT_TRUE(DateKit::isGoodDateAfter("2000-01-01")) << locale;
    }
}

}  // namespace
