/*
 * Tests the kit's random helpers: NanoID identifiers drawn from joined alphabets, UIDKit's
 * identifiers of lowercase letters and digits with optional local date prefixes, and RandKit's
 * bounded numbers. Invalid input throws AppError. errorOf runs a call and returns the error's
 * description, or "(no error)", so tables of cases can compare messages. Since output is random,
 * the tests check lengths, character sets and ranges over repeated draws, not exact values.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "CorvaleKit/foundation/AppError.h"
#include "CorvaleKit/foundation/NanoID.h"
#include "CorvaleKit/foundation/RandKit.h"
#include "CorvaleKit/foundation/UIDKit.h"

using corvale::AppError;
using corvale::NanoID;
using corvale::NanoIDAlphabet;
using corvale::RandKit;
using corvale::UIDKit;

namespace {

// find_first_not_of returns npos when every byte of text is in the alphabet, and an empty text
// passes. The check is byte-wise, so it is used only with single-byte alphabets.
bool onlyFrom(const std::string& text, std::string_view alphabet) {
    return text.find_first_not_of(alphabet) == std::string::npos;
}

// Only AppError is caught here; any other exception escapes and gtest fails the test.
template <class F>
std::string errorOf(F&& call) {
    try {
        call();
    } catch (const AppError& error) {
        return error.localizedDescription();
    }
    return "(no error)";
}

TEST(NanoID, DefaultsDrawTwentyOneURLSafeCharacters) {
    ASSERT_EQ(NanoID::defaultAphabet.size(), 64u);
    EXPECT_EQ(NanoID::defaultAphabet.find('-'), std::string_view::npos);
    for (int i = 0; i < 20; ++i) {
        const std::string id = NanoID::generate();
        EXPECT_EQ(id.size(), 21u);
        EXPECT_TRUE(onlyFrom(id, NanoID::defaultAphabet)) << id;
    }
    // An explicit length is honoured, and length zero gives the empty string, not an error.
    EXPECT_EQ(NanoID::generate(7).size(), 7u);
    EXPECT_EQ(NanoID::generate(0), "");
    EXPECT_NE(NanoID::generate(), NanoID::generate());
}

TEST(NanoID, AlphabetsJoinTheirRunsInOrderWithRepeats) {
    // Alphabets are joined in the given order and repeats are kept, so two numbers runs give 20
    // characters. As the expected text shows, the numbers run ends in 0.
    NanoID twice({NanoIDAlphabet::numbers, NanoIDAlphabet::numbers}, 5);
    EXPECT_EQ(twice.alphabet(), "12345678901234567890");
    const std::string id = twice.newID();
    EXPECT_EQ(id.size(), 5u);
    EXPECT_TRUE(onlyFrom(id, "0123456789"));

    EXPECT_EQ(NanoID({NanoIDAlphabet::uppercasedAFLatinLetters, NanoIDAlphabet::lowercasedAFLatinLetters}, 1)
                  .alphabet(),
              "ABCDEFabcdef");
    // An empty list gives an empty alphabet. With size 0, newID returns "" without throwing; with
    // size 3, it throws further down.
    EXPECT_EQ(NanoID({}, 0).alphabet(), "");
    EXPECT_EQ(NanoID({}, 0).newID(), "");

    // Every character can come out, the last one included.
    const std::string many = NanoID::generate({NanoIDAlphabet::uppercasedAFLatinLetters}, 600);
    EXPECT_EQ(std::set<char>(many.begin(), many.end()), (std::set<char>{'A', 'B', 'C', 'D', 'E', 'F'}));
}

TEST(NanoID, CharactersBeyondASCIIAreNeverSplit) {
    NanoID id({}, 40);
    // The alphabet holds three characters: a two-byte letter, a three-byte symbol, and e followed
    // by a combining accent. Only if draws pick whole characters can the output be split back into
    // these pieces.
    id.setAlphabet("ä€e\u0301");
    std::string rest = id.newID();
    int count = 0;
    // Peels one known piece at a time off the front. A byte sequence matching none means a
    // character was cut. The count must reach 40, so size counts characters, not bytes.
    while (!rest.empty()) {
        bool matched = false;
        for (std::string_view piece : {"ä", "€", "e\u0301"}) {
            if (rest.starts_with(piece)) {
                rest.erase(0, piece.size());
                matched = true;
                break;
            }
        }
        ASSERT_TRUE(matched) << "split character in output";
        ++count;
    }
    EXPECT_EQ(count, 40);
}

TEST(NanoID, InvalidSizesAndAlphabetsThrow) {
    NanoID empty({}, 3);
    EXPECT_EQ(errorOf([&] { empty.newID(); }), "A random identifier needs a non-empty alphabet.");
    NanoID negative({NanoIDAlphabet::numbers}, 1);
    // setSize takes the negative value as is; the error comes only from newID, with the value in
    // its message.
    negative.setSize(-2);
    EXPECT_EQ(errorOf([&] { negative.newID(); }),
              "A random identifier cannot have a negative length (-2).");
    // The static generate reports the same problems as a constructed NanoID.
    EXPECT_NE(errorOf([] { NanoID::generate(-1); }), "(no error)");
    EXPECT_NE(errorOf([] { NanoID::generate({}, 4); }), "(no error)");
}

TEST(UIDKit, LengthsAndCharacters) {
    const std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz1234567890";
    struct Case {
        std::string id;
        std::size_t length;
    };
    // The default uuid has 10 characters, uuid20 and uuid30 have 20 and 30, and an explicit 0
    // gives an empty string.
    const Case cases[] = {{UIDKit::uuid(), 10}, {UIDKit::uuid20(), 20}, {UIDKit::uuid30(), 30},
                          {UIDKit::uuid(3), 3},  {UIDKit::uuid(0), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.id.size(), c.length);
        EXPECT_TRUE(onlyFrom(c.id, alphabet)) << c.id;
    }
    EXPECT_NE(errorOf([] { UIDKit::uuid(-1); }), "(no error)");
}

TEST(UIDKit, DatePrefixesAreLocalDigits) {
    // before and after bracket the other calls, so each prefix must lie between them. Digit
    // strings of equal length compare like the numbers they spell.
    const std::string before = UIDKit::datetimeUuid();
    const std::string withTime = UIDKit::datetime10();
    const std::string withDate = UIDKit::date10();
    const std::string after = UIDKit::datetimeUuid();

    // datetimeUuid is 14 digits only. datetime10 adds a dash and 10 random characters: 14 + 1 + 10
    // = 25. date10 is 8 date digits, a dash and 10 characters: 19.
    EXPECT_EQ(before.size(), 14u);
    EXPECT_TRUE(onlyFrom(before, "0123456789"));
    ASSERT_EQ(withTime.size(), 25u);
    EXPECT_EQ(withTime[14], '-');
    EXPECT_TRUE(withTime.substr(0, 14) >= before && withTime.substr(0, 14) <= after);
    EXPECT_TRUE(onlyFrom(withTime.substr(15), "abcdefghijklmnopqrstuvwxyz0123456789"));
    ASSERT_EQ(withDate.size(), 19u);
    EXPECT_EQ(withDate[8], '-');
    EXPECT_TRUE(withDate.substr(0, 8) >= before.substr(0, 8) && withDate.substr(0, 8) <= after.substr(0, 8));
}

TEST(RandKit, ResultsStayInTheirRanges) {
    for (int i = 0; i < 200; ++i) {
        // Bounds 0 and 1 both give 0, getIntNoZero gives 1 for both, and getDouble(0) gives 0.
        EXPECT_EQ(RandKit::getInt(0), 0);
        EXPECT_EQ(RandKit::getInt(1), 0);
        EXPECT_EQ(RandKit::getIntNoZero(0), 1);
        EXPECT_EQ(RandKit::getIntNoZero(1), 1);
        EXPECT_EQ(RandKit::getDouble(0), 0.0);
        // getInt(n) lies in [0, n) and getIntNoZero(n) in [1, n]. getTimeIntervalMaxInt gives
        // whole seconds below its bound, while getTimeIntervalMaxDouble may reach its bound.
        const auto below = RandKit::getInt(10);
        EXPECT_TRUE(below >= 0 && below < 10) << below;
        const auto upTo = RandKit::getIntNoZero(10);
        EXPECT_TRUE(upTo >= 1 && upTo <= 10) << upTo;
        const double seconds = RandKit::getTimeIntervalMaxInt(5);
        EXPECT_TRUE(seconds >= 0 && seconds < 5 && seconds == std::floor(seconds)) << seconds;
        const double fraction = RandKit::getTimeIntervalMaxDouble(2.5);
        EXPECT_TRUE(fraction >= 0 && fraction <= 2.5) << fraction;
    }
    // The largest accepted integer bound is 4294967295, which is 2^32 - 1. getInt stays at least
    // one below it, and getIntNoZero may reach it.
    EXPECT_LE(RandKit::getInt(4294967295), 4294967294);
    EXPECT_LE(RandKit::getIntNoZero(4294967295), 4294967295);
    // The largest finite double is still accepted as a bound.
    EXPECT_LE(RandKit::getDouble(std::numeric_limits<double>::max()), std::numeric_limits<double>::max());
}

TEST(RandKit, BoundsOutsideTheGeneratorsRangeThrow) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // Integer bounds must lie in 0 to 4294967295, so 2^32 is the first value refused. Double
    // bounds must be finite and at least 0, which rules out NaN and both infinities. Cases with a
    // null message check only that something was thrown.
    const Case cases[] = {
        {"negative int", [] { RandKit::getInt(-1); }, "The random bound -1 is outside the range 0 to 4294967295."},
        {"int over 32 bits", [] { RandKit::getInt(4294967296); },
         "The random bound 4294967296 is outside the range 0 to 4294967295."},
        {"negative maxEqual", [] { RandKit::getIntNoZero(-5); }, nullptr},
        {"maxEqual over 32 bits", [] { RandKit::getIntNoZero(std::int64_t{1} << 40); }, nullptr},
        {"negative whole seconds", [] { RandKit::getTimeIntervalMaxInt(-1); }, nullptr},
        {"negative double", [] { RandKit::getDouble(-0.5); }, nullptr},
        {"infinite double", [inf] { RandKit::getDouble(inf); }, "The random bound inf is not a finite number of at least 0."},
        {"minus infinity", [inf] { RandKit::getTimeIntervalMaxDouble(-inf); }, nullptr},
        {"NaN", [] { RandKit::getTimeIntervalMaxDouble(std::nan("")); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = errorOf(c.call);
        EXPECT_NE(message, "(no error)");
        if (c.message != nullptr) {
            EXPECT_EQ(message, c.message);
        }
    }
}

}  // namespace
