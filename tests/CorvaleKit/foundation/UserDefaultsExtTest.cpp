#include "CorvaleKit/foundation/UserDefaultsExt.h"

#include "tests/support/TempHome.h"

using corvale::test::TempHome;

namespace {

class UserDefaultsExt : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        sys::UserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        sys::UserDefaults::resetStandardUserDefaults();
        TempHome::TearDown();
    }
};

TEST_F(UserDefaultsExt, IncrementCountsInTheReceiver) {
    sys::UserDefaults suite("com.torvane.counter-suite");
    sys::UserDefaults::standard().setInteger(40, "launches");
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
