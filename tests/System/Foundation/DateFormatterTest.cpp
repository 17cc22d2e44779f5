/*
 * Tests DateFormatter formatting and parsing with a pattern, locale, time zone and calendar, and
 * ISO8601DateFormatter writing and reading the fixed forms chosen by option flags. Every case uses
 * the same instant, kMoment, so expected texts differ only through the settings, and formatter()
 * sets pattern, locale and zone in one step. The fixtures pin the process locale and zone so
 * defaults are predictable, while the ISO tests set an unusual process locale to show it never
 * reaches the fixed form. Other tests check that parsing accepts only whole valid texts, that
 * lenient parsing carries overflowing fields, that formatters with different settings keep
 * separate results, and that one formatter can serve several threads.
 */
#include "System/Foundation/DateFormatter.h"
#include "System/Foundation/ISO8601DateFormatter.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ScopedLocale.h"

namespace {

using sys::Date;
using sys::DateFormatter;
using sys::ISO8601DateFormatter;
using sys::Locale;
using sys::TimeZone;

Date at(double secondsSince1970) {
    return Date::fromTimeIntervalSince1970(secondsSince1970);
}

// 2025-01-02 00:01:02 in Berlin, 2025-01-01 23:01:02 UTC.
const Date kMoment = at(1735772462);

TimeZone zone(const char* identifier) {
    // The optional is dereferenced unchecked, so every identifier passed here must name a known
    // zone.
    return *TimeZone::withIdentifier(identifier);
}

DateFormatter formatter(const char* pattern, const char* locale, const char* zoneName) {
    DateFormatter f;
    f.setDateFormat(pattern);
    f.setLocale(Locale(locale));
    f.setTimeZone(zone(zoneName));
    return f;
}

class DateFormatterTest : public ::testing::Test {
protected:
    corvale::test::ScopedLocale scope_{"en_US.UTF-8", "Europe/Berlin"};
};

TEST_F(DateFormatterTest, StartsInTheCurrentLocaleAndZone) {
    DateFormatter f;
    // A fresh formatter reports the process locale as en_US, without the encoding suffix, and
    // takes the fixture's zone.
    EXPECT_EQ(f.locale().identifier(), "en_US");
    EXPECT_EQ(f.timeZone().identifier(), "Europe/Berlin");
    f.setDateFormat("yyyyMMdd-HHmmss");
    EXPECT_EQ(f.string(kMoment), "20250102-000102");
}

TEST_F(DateFormatterTest, FormatsPatternsInLocaleAndZone) {
    struct Case {
        const char* pattern;
        const char* locale;
        const char* zone;
        const char* expected;
    };
    const Case cases[] = {
        {"yyyyMMdd-HHmmss", "en_US", "Europe/Berlin", "20250102-000102"},
        {"yyyy-MM-dd HH:mm", "en_US", "UTC", "2025-01-01 23:01"},
        {"MM-dd HH:mm:ss", "en_US", "Asia/Tokyo", "01-02 08:01:02"},
        {"dd.MM.yyyy HH:mm", "de_DE", "Europe/Berlin", "02.01.2025 00:01"},
        {"EEE HH:mm", "en_US", "Europe/Berlin", "Thu 00:01"},
        {"EEE HH:mm", "de_DE", "Europe/Berlin", "Do. 00:01"},
        {"MMM d", "fr_FR", "Europe/Berlin", "janv. 2"},
        {"yyyy-MM-dd", "ar_EG", "Europe/Berlin", "٢٠٢٥-٠١-٠٢"},
        {"yyyy", "th_TH", "Europe/Berlin", "2568"},  // the Buddhist era of the locale
        {"yyyyMMdd'T'HHmmssZZZZZ", "en_US_POSIX", "UTC", "20250101T230102Z"},
        {"HH:mm ZZZZZ", "en_US_POSIX", "Asia/Kolkata", "04:31 +05:30"},
        {"", "en_US", "UTC", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatter(c.pattern, c.locale, c.zone).string(kMoment), c.expected)
            << c.pattern << " " << c.locale << " " << c.zone;
    }
}

TEST_F(DateFormatterTest, ParsesWholeTextsOnly) {
    struct Case {
        const char* zone;
        const char* text;
        std::optional<double> secondsSince1970;
    };
    const Case cases[] = {
        {"Europe/Berlin", "2025-01-02", 1735772400},  // the start of that day in the zone
        {"UTC", "2025-01-02", 1735776000},
        {"Europe/Berlin", "", std::nullopt},
        {"Europe/Berlin", "2025-13-01", std::nullopt},
        {"Europe/Berlin", "2025-02-30", std::nullopt},
        {"Europe/Berlin", "2025-01-02x", std::nullopt},
        {"Europe/Berlin", "2025-01-02 10:00", std::nullopt},
        {"Europe/Berlin", "2025/01/02", std::nullopt},
        {"Europe/Berlin", "tomorrow", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = formatter("yyyy-MM-dd", "en_US_POSIX", c.zone).date(c.text);
        // ASSERT stops the test at a mismatch, so the dereference below never runs on an empty
        // value.
        ASSERT_EQ(parsed.has_value(), c.secondsSince1970.has_value()) << "'" << c.text << "'";
        if (parsed) {
            EXPECT_EQ(parsed->timeIntervalSince1970(), *c.secondsSince1970) << c.text;
        }
    }
}

TEST_F(DateFormatterTest, LenientParsingCarriesOver) {
    DateFormatter f = formatter("yyyy-MM-dd", "en_US_POSIX", "Europe/Berlin");
    f.setLenient(true);
    // 1740870000 - 1735772400 = 5097600 seconds, which is 59 days after 2 January: 31 days to 2
    // February and 28 more to 2 March, so 30 February carries over two days.
    EXPECT_EQ(f.date("2025-02-30"), at(1740870000));  // 2 March
}

TEST_F(DateFormatterTest, EachSettingShapesItsOwnResult) {
    // Formatters that differ in one setting each must never answer for one another.
    DateFormatter berlin = formatter("EEE HH:mm", "en_US", "Europe/Berlin");
    DateFormatter tokyo = formatter("EEE HH:mm", "en_US", "Asia/Tokyo");
    DateFormatter german = formatter("EEE HH:mm", "de_DE", "Europe/Berlin");
    DateFormatter gregorian = formatter("yyyy", "th_TH", "Europe/Berlin");
    // The explicit Gregorian calendar overrides the locale's Buddhist one, so this formatter
    // writes 2025 while a fresh th_TH formatter still writes 2568.
    gregorian.setCalendar(sys::Calendar(sys::Calendar::Identifier::gregorian));
    // Repeating the rounds checks that results stay right after earlier calls, which would catch
    // any cached state one formatter leaves for another.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(berlin.string(kMoment), "Thu 00:01");
        EXPECT_EQ(tokyo.string(kMoment), "Thu 08:01");
        EXPECT_EQ(german.string(kMoment), "Do. 00:01");
        EXPECT_EQ(gregorian.string(kMoment), "2025");
        EXPECT_EQ(formatter("yyyy", "th_TH", "Europe/Berlin").string(kMoment), "2568");
    }
}

TEST_F(DateFormatterTest, SharedBetweenThreads) {
    // Both formatters are const and shared by reference, so string() and date() run on const
    // objects from eight threads at once.
    const DateFormatter berlin = formatter("yyyy-MM-dd HH:mm:ss", "en_US", "Europe/Berlin");
    const DateFormatter tokyo = formatter("yyyy-MM-dd HH:mm:ss", "en_US", "Asia/Tokyo");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread walks its own 200 hours; 1600 hours in all span about 66 days,
                // crossing many days and months.
                Date date = kMoment.addingTimeInterval((t * 200 + i) * 3600.0);
                std::string a = berlin.string(date);
                std::string b = tokyo.string(date);
                if (a == b) ++wrong;  // Tokyo is hours ahead of Berlin all year
                // Every text must parse back to the same instant; the pattern holds whole seconds
                // and each date is kMoment plus whole hours.
                if (berlin.date(a) != date || tokyo.date(b) != date) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ISO8601DateFormatterTest, FormatsTheOptionsForm) {
    corvale::test::ScopedLocale scope("ar_EG.UTF-8", "Asia/Tokyo");  // never leaks into the form
    using O = ISO8601DateFormatter::Options;
    struct Case {
        unsigned options;
        const char* zone;
        const char* expected;
    };
    const Case cases[] = {
        {O::withInternetDateTime, "GMT", "2025-01-01T23:01:02Z"},
        {O::withInternetDateTime, "Europe/Berlin", "2025-01-02T00:01:02+01:00"},
        {O::withInternetDateTime | O::withFractionalSeconds, "GMT", "2025-01-01T23:01:02.250Z"},
        {O::withInternetDateTime | O::withSpaceBetweenDateAndTime, "GMT", "2025-01-01 23:01:02Z"},
        {O::withFullDate, "GMT", "2025-01-01"},
        {O::withYear | O::withMonth | O::withDay | O::withTime | O::withTimeZone, "Asia/Kolkata",
         "20250102T043102+0530"},
    };
    for (const Case& c : cases) {
        ISO8601DateFormatter f;
        f.setFormatOptions(c.options);
        f.setTimeZone(zone(c.zone));
        // Only the fractional case gets a quarter second added, which appears as ".250".
        EXPECT_EQ(f.string(kMoment.addingTimeInterval(c.options & O::withFractionalSeconds ? 0.25 : 0)),
                  c.expected)
            << f.pattern();
    }
}

TEST(ISO8601DateFormatterTest, ParsesOnlyTheOptionsForm) {
    corvale::test::ScopedLocale scope("th_TH.UTF-8", "Asia/Tokyo");
    struct Case {
        const char* text;
        std::optional<double> secondsSince1970;
    };
    const Case cases[] = {
        {"2025-01-01T23:01:02Z", 1735772462},
        {"2025-01-02T00:01:02+01:00", 1735772462},
        {"2025-01-01T18:01:02-05:00", 1735772462},
        {"2025-01-01", std::nullopt},
        {"2025-01-01T23:01:02", std::nullopt},
        {"2025-01-01T23:01:02.5Z", std::nullopt},  // fractions only when asked for
        {"2025-01-01T23:01:02Z trailing", std::nullopt},
        {"", std::nullopt},
        {"not a date", std::nullopt},
    };
    ISO8601DateFormatter f;
    for (const Case& c : cases) {
        auto parsed = f.date(c.text);
        ASSERT_EQ(parsed.has_value(), c.secondsSince1970.has_value()) << "'" << c.text << "'";
        if (parsed) {
            EXPECT_EQ(parsed->timeIntervalSince1970(), *c.secondsSince1970) << c.text;
        }
    }
    f.setFormatOptions(ISO8601DateFormatter::withInternetDateTime |
                       ISO8601DateFormatter::withFractionalSeconds);
    // Once fractional seconds are asked for, ".250" parses to exactly a quarter second past
    // kMoment.
    EXPECT_EQ(f.date("2025-01-01T23:01:02.250Z"), kMoment.addingTimeInterval(0.25));
}

}  // namespace
