/*
 * Checks that corvale::increment adds one to an integer stored under a key in the defaults object
 * it is given. Other defaults objects are left alone, and the value is stored as a number.
 */
#include "CorvaleKit/foundation/UserDefaultsExt.h"

#include "tests/support/TempHome.h"

using corvale::test::TempHome;

namespace {

// The home resets the standard defaults when it ends, so each test starts afresh.
using UserDefaultsExt = TempHome;

TEST_F(UserDefaultsExt, IncrementCountsInTheReceiver) {
    sys::UserDefaults suite("com.torvane.counter-suite");
    sys::UserDefaults::standard().setInteger(40, "launches");
    // The suite has no "launches" yet, so it reads as 0 and becomes 1, while the standard defaults
    // keep 40 until they are incremented themselves.
    corvale::increment(suite, "launches");
    EXPECT_EQ(suite.integerForKey("launches"), 1);
    corvale::increment(suite, "launches");
    EXPECT_EQ(suite.integerForKey("launches"), 2);
    EXPECT_EQ(sys::UserDefaults::standard().integerForKey("launches"), 40);

    corvale::increment(sys::UserDefaults::standard(), "launches");
    EXPECT_EQ(sys::UserDefaults::standard().integerForKey("launches"), 41);
    auto stored = suite.objectForKey("launches");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isInteger()) << "stored as a number";
}

}  // namespace
