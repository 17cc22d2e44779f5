/*
 * Checks the shared KSysKit's single slot for a held activity. It starts empty. Each start fills
 * it with an activity that has fixed options and reason and takes no power assertion. A second
 * start replaces the held activity without ending the first. Stop ends only the one held now and
 * empties the slot.
 */
#include "CorvaleKit/platform/KSysKit.h"

#include <gtest/gtest.h>

#include "tests/support/RecordingPlatform.h"

namespace {

using corvale::KSysKit;

TEST(KSysKit, anActivityIsHeldUntilStoppedAndAReplacedOneLastsOn) {
    corvale::test::RecordingPlatform platform;
    auto& kit = KSysKit::shared();
    EXPECT_EQ(kit.unSleepActivity(), nullptr);
    kit.stopUnSleepActivity();  // nothing held: nothing happens

    kit.startUnSleepActivity();
    const auto first = kit.unSleepActivity();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->options(), 0xEFFFFFu);
    EXPECT_EQ(first->reason(), "Continue To Process");
    EXPECT_FALSE(first->isEnded());
    EXPECT_TRUE(platform.services()->heldAssertions().empty()) << "idle system sleep stays allowed";

    kit.startUnSleepActivity();
    const auto second = kit.unSleepActivity();
    ASSERT_NE(second, first);
    EXPECT_FALSE(first->isEnded()) << "let go of, not ended";

    kit.stopUnSleepActivity();
    EXPECT_TRUE(second->isEnded());
    EXPECT_FALSE(first->isEnded());
    EXPECT_EQ(kit.unSleepActivity(), nullptr);
    // Stopping again with the slot empty must do nothing. This also leaves the shared kit empty
    // for any later test.
    kit.stopUnSleepActivity();
}

}  // namespace
