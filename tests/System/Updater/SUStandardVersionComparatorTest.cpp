/*
 * Checks SUStandardVersionComparator::compareVersion against a table of version pairs, each
 * compared in both directions. Versions are compared segment by segment: numbers by value, letters
 * as text, and letters after a shared prefix mark a pre-release that sorts before the release.
 * Trailing zero components change nothing. A commit hash after a dash is ignored, while a purely
 * numeric suffix after a dash still orders.
 */
#include "System/Updater/SUStandardVersionComparator.h"

#include <gtest/gtest.h>

using sys::SUStandardVersionComparator;

namespace {

int order(const char* a, const char* b) {
    const int result = SUStandardVersionComparator::compareVersion(a, b);
    // Reduces the comparator's result to its sign, so only the direction is tested: 7 becomes 1 -
    // 0 = 1, and -3 becomes 0 - 1 = -1.
    return (result > 0) - (result < 0);
}

TEST(SUStandardVersionComparator, ComparesSegmentBySegment) {
    struct Case {
        const char* label;
        const char* a;
        const char* b;
        int expected;  // -1: a is older, 0: the same, 1: a is newer
    };
    const Case cases[] = {
        {"equal", "1.0", "1.0", 0},
        {"minor step", "1.0", "1.1", -1},
        {"numbers by value, not by text", "1.10", "1.9", 1},
        {"single numbers", "2", "10", -1},
        {"leading zeros", "1.01", "1.1", 0},
        {"numbers longer than any integer", "99999999999999999999", "99999999999999999998", 1},
        {"another component is newer", "1.0", "1.0.1", -1},
        {"trailing zero components change nothing", "1.0.0", "1.0", 0},
        {"nor before a pre-release", "1.0.0pre1", "1.0pre1", 0},
        {"nor before a build number", "3.3 (5847)", "3.3.0 (5847)", 0},
        {"a date as version", "201210251627", "201210251627.0", 0},
        {"a zero inside stays", "1.0.1", "1.1", -1},
        {"zeros before a later number stay", "1.0.0.5", "1.0.5", -1},
        {"a beta before its release, build numbers alike", "1.0b1 (1234)", "1.0 (1234)", -1},
        {"build numbers", "1.0 (1234)", "1.0 (1235)", -1},
        {"a commit hash orders nothing", "1.5.5-335d3e2", "1.5.5-a655360", 0},
        {"nor with trailing zeros", "1.5-335d3e2", "1.5.0-335d3e2", 0},
        {"the version before the hash still does", "1.5.5-335d3e2", "1.5.6-b252311", -1},
        {"a number after a dash is no hash", "1.0-1234567", "1.0-1234568", -1},
        {"a release candidate before its release", "1.0rc", "1.0", -1},
        {"a pre-release of the next version is newer", "0.9", "1.0a1", -1},
        {"letters after the common part: pre-release", "1.0a", "1.0", -1},
        {"release candidate before the release", "1.0", "1.0rc1", 1},
        {"dash pre-release", "1.0-beta", "1.0", -1},
        {"letters compare as text", "1.0a", "1.0b", -1},
        {"number after letters", "1.0b1", "1.0b2", -1},
        {"that number by value", "1.0b10", "1.0b9", 1},
        {"a separator beats letters", "1.0", "1a", 1},
        {"a number beats a separator", "1.1", "1..", 1},
        {"empty is oldest", "", "1", -1},
        {"both empty", "", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(order(c.a, c.b), c.expected) << c.label << ": " << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, which also requires equal pairs to compare
        // equal both ways.
        EXPECT_EQ(order(c.b, c.a), -c.expected) << c.label << " (reversed)";
    }
}

}  // namespace
