/*
 * Tests how Locale::current and TimeZone::current derive from LC_ALL, LANG and TZ, and how locale
 * identifiers split into language and region. It also covers zones made from names, fixed offsets
 * and POSIX TZ rules. Both current values are cached, so changing the environment has no effect
 * until resetCurrent or resetSystemTimeZone is called. ScopedLocale sets a locale and TZ for the
 * scope of a test.
 */
#include "System/Foundation/Locale.h"
#include "System/Foundation/TimeZone.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ScopedLocale.h"

namespace {

using corvale::test::ScopedLocale;
using sys::Date;
using sys::Locale;
using sys::TimeZone;

// A null value unsets the variable, which the cases treat apart from an empty one.
void setOrClear(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

TEST(LocaleTest, CurrentFollowsTheEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* identifier;
    };
    // A non-empty LC_ALL wins over LANG, and text from '.' or '@' on is dropped. C, POSIX, C.UTF-8
    // or no setting at all give en_US_POSIX.
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", "de_DE"},
        {"fr_CA.UTF-8@euro", "de_DE.UTF-8", "fr_CA"},  // LC_ALL wins; codeset and modifier go
        {"", "ja_JP.UTF-8", "ja_JP"},                  // an empty LC_ALL is no setting
        {nullptr, "C", "en_US_POSIX"},
        {nullptr, "POSIX", "en_US_POSIX"},
        {nullptr, "C.UTF-8", "en_US_POSIX"},
        {nullptr, nullptr, "en_US_POSIX"},
    };
    ScopedLocale restore("en_US.UTF-8", "UTC");
    for (const Case& c : cases) {
        setOrClear("LC_ALL", c.lcAll);
        setOrClear("LANG", c.lang);
        // Without the reset, the locale cached by the previous case would be returned.
        Locale::resetCurrent();
        EXPECT_EQ(Locale::current().identifier(), c.identifier)
            << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)") << " LANG=" << (c.lang ? c.lang : "(unset)");
    }
}

TEST(LocaleTest, CurrentIsKeptUntilReset) {
    ScopedLocale scope("de_DE.UTF-8", "UTC");
    EXPECT_EQ(Locale::current().identifier(), "de_DE");
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(Locale::current().identifier(), "de_DE");
    Locale::resetCurrent();
    EXPECT_EQ(Locale::current().identifier(), "fr_FR");
}

TEST(LocaleTest, LanguageAndRegionCodes) {
    struct Case {
        const char* identifier;
        std::optional<std::string> language;
        std::optional<std::string> region;
    };
    const Case cases[] = {
        {"en_US", "en", "US"},
        {"de-CH", "de", "CH"},
        {"zh_Hant_TW", "zh", "TW"},
        {"fr", "fr", std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    // Both '_' and '-' separate parts, and a script part such as Hant is skipped for the region.
    // The identifier is kept as given, and an empty one has no codes.
    for (const Case& c : cases) {
        Locale locale(c.identifier);
        EXPECT_EQ(locale.identifier(), c.identifier);
        EXPECT_EQ(locale.languageCode(), c.language) << c.identifier;
        EXPECT_EQ(locale.regionCode(), c.region) << c.identifier;
    }
}

TEST(TimeZoneTest, CurrentFollowsTZ) {
    struct Case {
        const char* tz;
        const char* identifier;
    };
    // A leading ':' is stripped, and so is a path up to zoneinfo/. A rule string such as EST5EDT
    // is kept whole as the identifier.
    const Case cases[] = {
        {"Europe/Berlin", "Europe/Berlin"},
        {":Asia/Tokyo", "Asia/Tokyo"},
        {"/usr/share/zoneinfo/America/New_York", "America/New_York"},
        {"", "UTC"},  // the C library reads an empty TZ as UTC too
        {"EST5EDT", "EST5EDT"},
    };
    for (const Case& c : cases) {
        ScopedLocale scope("en_US.UTF-8", c.tz);
        EXPECT_EQ(TimeZone::current().identifier(), c.identifier) << "TZ=" << c.tz;
    }
}

TEST(TimeZoneTest, CurrentFromAPOSIXRule) {
    // 15 January and 15 July 2025, noon UTC; and the hours around the 2025 changes.
    const Date winter = Date::fromTimeIntervalSince1970(1736942400);
    const Date summer = Date::fromTimeIntervalSince1970(1752580800);
    struct Case {
        const char* tz;
        int winterOffset;
        int summerOffset;
    };
    // POSIX offsets count west of UTC, so CET-1 means +3600 seconds, and daylight time is one hour
    // ahead unless given, as EDT4 is. Mm.w.d picks weekday d of week w in month m, with 5 meaning
    // the last. Jn counts days 1 to 365 without 29 February, and /3 sets the change hour. For
    // XYZ-2ABC,J60,J300 that gives +7200 in January and +10800 in July.
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 3600, 7200},
        {"EST5EDT4,M3.2.0/2:00,M11.1.0/2:00", -18000, -14400},
        {"EST5EDT", -18000, -14400},                   // the US rule when no dates are given
        {"<-03>3", -10800, -10800},                    // no daylight saving
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 39600, 36000},  // southern summer in January
        {"IST-5:30", 19800, 19800},
        {"XYZ-2ABC,J60,J300", 7200, 10800},
    };
    for (const Case& c : cases) {
        ScopedLocale scope("en_US.UTF-8", c.tz);
        TimeZone zone = TimeZone::current();
        EXPECT_EQ(zone.secondsFromGMT(winter), c.winterOffset) << c.tz;
        EXPECT_EQ(zone.secondsFromGMT(summer), c.summerOffset) << c.tz;
    }
    ScopedLocale scope("en_US.UTF-8", "CET-1CEST,M3.5.0,M10.5.0/3");
    TimeZone cet = TimeZone::current();
    EXPECT_EQ(cet.identifier(), "CET-1CEST,M3.5.0,M10.5.0/3");
    // Clocks go forward at 02:00 standard time on 30 March 2025, 01:00 UTC.
    EXPECT_EQ(cet.secondsFromGMT(Date::fromTimeIntervalSince1970(1743296400 - 1)), 3600);
    // The change falls exactly on 1743296400, so one second earlier is still standard time.
    EXPECT_EQ(cet.secondsFromGMT(Date::fromTimeIntervalSince1970(1743296400)), 7200);
}

TEST(TimeZoneTest, CurrentIsKeptUntilReset) {
    ScopedLocale scope("en_US.UTF-8", "Europe/Berlin");
    EXPECT_EQ(TimeZone::current().identifier(), "Europe/Berlin");
    setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(TimeZone::current().identifier(), "Europe/Berlin");
    TimeZone::resetSystemTimeZone();
    EXPECT_EQ(TimeZone::current().identifier(), "Asia/Tokyo");
}

TEST(TimeZoneTest, WithIdentifier) {
    for (const char* known : {"UTC", "GMT", "Europe/Berlin", "America/Sao_Paulo", "GMT+01:00"}) {
        auto zone = TimeZone::withIdentifier(known);
        ASSERT_TRUE(zone) << known;
        EXPECT_EQ(zone->identifier(), known);
    }
    // Unknown names, an empty string and an out-of-range offset give no zone.
    for (const char* unknown : {"", "Nope/Zone", "Europe/Berlin2", "GMT+99:00"}) {
        EXPECT_FALSE(TimeZone::withIdentifier(unknown)) << unknown;
    }
}

TEST(TimeZoneTest, WithSecondsFromGMT) {
    struct Case {
        int seconds;
        std::optional<std::string> identifier;
    };
    // Names take the form GMT±hhmm, with ss added when seconds are left over, so 3630 gives
    // 010030. Offsets up to 18 hours either way are accepted, and one second or minute beyond is
    // not.
    const Case cases[] = {
        {0, "GMT+0000"},
        {3600, "GMT+0100"},
        {-19800, "GMT-0530"},
        {3630, "GMT+010030"},
        {18 * 3600, "GMT+1800"},
        {-18 * 3600, "GMT-1800"},
        {18 * 3600 + 1, std::nullopt},
        {-18 * 3600 - 60, std::nullopt},
    };
    for (const Case& c : cases) {
        auto zone = TimeZone::withSecondsFromGMT(c.seconds);
        ASSERT_EQ(zone.has_value(), c.identifier.has_value()) << c.seconds;
        if (!zone) continue;
        EXPECT_EQ(zone->identifier(), *c.identifier);
        EXPECT_EQ(zone->secondsFromGMT(), c.seconds);
    }
}

TEST(TimeZoneTest, OffsetsFollowDaylightSaving) {
    auto berlin = TimeZone::withIdentifier("Europe/Berlin");
    ASSERT_TRUE(berlin);
    Date winter = Date::fromTimeIntervalSince1970(1736938800);  // 2025-01-15 12:00 CET
    Date summer = Date::fromTimeIntervalSince1970(1752573600);  // 2025-07-15 12:00 CEST
    EXPECT_EQ(berlin->secondsFromGMT(winter), 3600);
    EXPECT_FALSE(berlin->isDaylightSavingTime(winter));
    EXPECT_EQ(berlin->secondsFromGMT(summer), 7200);
    EXPECT_TRUE(berlin->isDaylightSavingTime(summer));
    EXPECT_EQ(TimeZone::gmt().secondsFromGMT(summer), 0);
}

}  // namespace
