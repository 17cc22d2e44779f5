/*
 * Checks process activities begun and ended through ProcessInfo, with the fixture standing in for
 * the platform's assertion handler. beginActivity may call the handler, which returns the function
 * that gives the assertion back, and endActivity calls that function. The tests check which option
 * sets take an assertion, that the process keeps an activity alive without the caller's pointer
 * and releases it once, and that nothing is taken without a handler.
 */
#include "System/Foundation/ProcessActivity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/Foundation/ProcessInfo.h"

namespace {

using sys::ActivityOptions;
using sys::ProcessInfo;

// Stands in for the platform layer: records what activities take and give back.
class ProcessActivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Records each reason and option set taken, and returns a release function that records
        // the same reason when called.
        sys::ProcessActivity::setAssertionHandler([this](std::uint64_t options, const std::string& reason) {
            taken.push_back(reason);
            takenOptions.push_back(options);
            return std::function<void()>([this, reason] { released.push_back(reason); });
        });
    }
    // The handler captures this fixture, so it is cleared before the fixture is destroyed;
    // otherwise a later activity could call into a dead object.
    void TearDown() override { sys::ProcessActivity::setAssertionHandler({}); }

    std::vector<std::string> taken, released;
    std::vector<std::uint64_t> takenOptions;
};

TEST_F(ProcessActivityTest, optionsHaveThePlatformsValues) {
    EXPECT_EQ(ActivityOptions::userInitiatedAllowingIdleSystemSleep, 0xEFFFFFull);
    EXPECT_EQ(ActivityOptions::userInitiated, 0xFFFFFFull);
    EXPECT_EQ(ActivityOptions::idleDisplaySleepDisabled, 0x10000000000ull);
}

TEST_F(ProcessActivityTest, onlyOptionsThatKeepTheMachineAwakeTakeAnAssertion) {
    struct Case {
        std::uint64_t options;
        bool takes;
    };
    const Case cases[] = {
        {ActivityOptions::userInitiatedAllowingIdleSystemSleep, false},
        {ActivityOptions::background, false},
        {ActivityOptions::latencyCritical, false},
        {ActivityOptions::userInitiated, true},
        {ActivityOptions::idleDisplaySleepDisabled, true},
        {ActivityOptions::idleSystemSleepDisabled | ActivityOptions::background, true},
    };
    for (const auto& c : cases) {
        // Cleared for each case so the counts below belong to this option set alone.
        taken.clear();
        released.clear();
        auto activity = ProcessInfo::processInfo().beginActivity(c.options, "Continue To Process");
        ASSERT_TRUE(activity);
        EXPECT_EQ(activity->options(), c.options);
        EXPECT_EQ(activity->reason(), "Continue To Process");
        EXPECT_FALSE(activity->isEnded());
        EXPECT_EQ(taken.size(), c.takes ? 1u : 0u) << std::hex << c.options;
        ProcessInfo::processInfo().endActivity(activity);
        EXPECT_TRUE(activity->isEnded());
        EXPECT_EQ(released.size(), c.takes ? 1u : 0u) << std::hex << c.options;
    }
}

TEST_F(ProcessActivityTest, anActivityLastsUntilEndedEvenWithoutItsToken) {
    std::weak_ptr<sys::ProcessActivity> watched;
    {
        auto activity = ProcessInfo::processInfo().beginActivity(ActivityOptions::userInitiated, "export");
        watched = activity;
    }
    // The local pointer is gone, so a successful lock means another owner still holds the
    // activity.
    auto activity = watched.lock();
    ASSERT_TRUE(activity) << "the process keeps it";
    EXPECT_TRUE(released.empty());
    ProcessInfo::processInfo().endActivity(activity);
    // Ending twice and ending null must not release again, so the assertion is given back exactly
    // once.
    ProcessInfo::processInfo().endActivity(activity);
    ProcessInfo::processInfo().endActivity(nullptr);
    EXPECT_EQ(released, std::vector<std::string>{"export"}) << "given back once";
}

TEST_F(ProcessActivityTest, withoutAPlatformNothingIsTaken) {
    // With the handler cleared, nothing can be taken, yet the activity still reports ended after
    // endActivity.
    sys::ProcessActivity::setAssertionHandler({});
    auto activity = ProcessInfo::processInfo().beginActivity(ActivityOptions::idleDisplaySleepDisabled, "movie");
    ProcessInfo::processInfo().endActivity(activity);
    EXPECT_TRUE(taken.empty());
    EXPECT_TRUE(activity->isEnded());
}

}  // namespace
