/*
 * Exercises power assertions against a recording platform that logs which assertions are held and
 * which cookies were released. createWithName maps an assertion type to a PowerAssertionKind and
 * holds it until release, which hands the cookie back to the backend that granted it. An off level
 * holds nothing, and an unknown type or a null id is a bad argument. A backend that refuses the
 * inhibit, or a headless integration, turns the request into kIOReturnUnsupported, and the
 * headless case also logs to stderr. Process activities that disable idle display sleep go through
 * the same path.
 */
#include "System/Services/IOPMAssertion.h"

#include <gtest/gtest.h>

#include "System/AppKit/HeadlessIntegration.h"
#include "System/Foundation/ProcessInfo.h"
#include "tests/support/RecordingPlatform.h"

namespace {

using sys::IOPMAssertion;
using sys::IOPMAssertionID;
using sys::PowerAssertionKind;

class IOPMAssertionTest : public ::testing::Test {
protected:
    // Each test gets a fresh recording platform, whose services the checks below inspect.
    corvale::test::RecordingPlatform platform;
};

TEST_F(IOPMAssertionTest, anAssertionIsHeldUntilReleased) {
    IOPMAssertionID id = 0;
    ASSERT_EQ(IOPMAssertion::createWithName(sys::kIOPMAssertionTypeNoDisplaySleep, sys::kIOPMAssertionLevelOn,
                                            "Rendering the movie", &id),
              sys::kIOReturnSuccess);
    const auto held = platform.services()->heldAssertions();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].reason, "Rendering the movie");
    EXPECT_EQ(held[0].kind, PowerAssertionKind::preventDisplaySleep);

    EXPECT_EQ(IOPMAssertion::release(id), sys::kIOReturnSuccess);
    EXPECT_TRUE(platform.services()->heldAssertions().empty());
    // The released cookie must be the one the held assertion carried, which shows that release
    // reached that same assertion.
    EXPECT_EQ(platform.services()->releasedCookies(), std::vector<std::uint32_t>{held[0].cookie});
    // A second release of the same id finds nothing to drop.
    EXPECT_EQ(IOPMAssertion::release(id), sys::kIOReturnNotFound) << "released once";
}

TEST_F(IOPMAssertionTest, typesLevelsAndArguments) {
    struct Case {
        const char* type;
        std::uint32_t level;
        sys::IOReturn result;
        std::size_t held;
        PowerAssertionKind kind;
    };
    // At level 255 each known type holds one assertion, and both the user-idle-system and the
    // no-idle types map to preventIdleSystemSleep. The off level succeeds yet holds nothing. An
    // unknown type string is a bad argument. The kind column of those last two rows is never
    // checked, since their held count is 0.
    const Case cases[] = {
        {sys::kIOPMAssertionTypePreventUserIdleDisplaySleep, 255, sys::kIOReturnSuccess, 1, PowerAssertionKind::preventDisplaySleep},
        {sys::kIOPMAssertionTypePreventUserIdleSystemSleep, 255, sys::kIOReturnSuccess, 1, PowerAssertionKind::preventIdleSystemSleep},
        {sys::kIOPMAssertionTypeNoIdleSleep, 255, sys::kIOReturnSuccess, 1, PowerAssertionKind::preventIdleSystemSleep},
        {sys::kIOPMAssertionTypeNoDisplaySleep, sys::kIOPMAssertionLevelOff, sys::kIOReturnSuccess, 0, PowerAssertionKind::preventDisplaySleep},
        {"PreventSystemSleepForever", 255, sys::kIOReturnBadArgument, 0, PowerAssertionKind::preventDisplaySleep},
    };
    for (const auto& c : cases) {
        IOPMAssertionID id = 0;
        EXPECT_EQ(IOPMAssertion::createWithName(c.type, c.level, "why", &id), c.result) << c.type;
        const auto held = platform.services()->heldAssertions();
        ASSERT_EQ(held.size(), c.held) << c.type;
        if (c.held) {
            EXPECT_EQ(held[0].kind, c.kind) << c.type;
        }
        // Only successful creations are released, so each case starts with nothing held. The
        // off-level row also expects release to succeed even though nothing was held.
        if (c.result == sys::kIOReturnSuccess) {
            EXPECT_EQ(IOPMAssertion::release(id), sys::kIOReturnSuccess) << c.type;
        }
    }
    // A null id pointer is refused as a bad argument.
    EXPECT_EQ(IOPMAssertion::createWithName(sys::kIOPMAssertionTypeNoDisplaySleep, 255, "why", nullptr),
              sys::kIOReturnBadArgument);
}

TEST_F(IOPMAssertionTest, aRefusedAssertionIsUnsupported) {
    // The recording backend is told to deny the inhibit, so creation reports unsupported rather
    // than success.
    platform.services()->setInhibitAnswer(false);
    IOPMAssertionID id = 0;
    EXPECT_EQ(IOPMAssertion::createWithName(sys::kIOPMAssertionTypeNoDisplaySleep, 255, "why", &id),
              sys::kIOReturnUnsupported);

    // With a headless integration there is no desktop; the request is refused the same way and
    // logged once, quoting its reason.
    sys::PlatformIntegration::install(std::make_shared<sys::HeadlessIntegration>());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(IOPMAssertion::createWithName(sys::kIOPMAssertionTypeNoDisplaySleep, 255, "Presenting", &id),
              sys::kIOReturnUnsupported);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "power: no desktop to keep awake for \"Presenting\"\n");
}

TEST_F(IOPMAssertionTest, theBackendThatHoldsAnAssertionReleasesIt) {
    IOPMAssertionID id = 0;
    ASSERT_EQ(IOPMAssertion::createWithName(sys::kIOPMAssertionTypeNoDisplaySleep, 255, "why", &id), sys::kIOReturnSuccess);
    {
        // Even with a second recording platform alive during the release, the cookie goes back to
        // the first platform, which granted it, and the new one records nothing.
        corvale::test::RecordingPlatform other;
        EXPECT_EQ(IOPMAssertion::release(id), sys::kIOReturnSuccess);
        EXPECT_TRUE(other.services()->releasedCookies().empty());
    }
    EXPECT_EQ(platform.services()->releasedCookies().size(), 1u);
}

TEST_F(IOPMAssertionTest, activitiesThatKeepTheDisplayOnHoldAnAssertion) {
    auto& info = sys::ProcessInfo::processInfo();
    // An activity that allows idle system sleep takes no assertion; only the one that disables
    // idle display sleep does.
    auto idle = info.beginActivity(sys::ActivityOptions::userInitiatedAllowingIdleSystemSleep, "Continue To Process");
    EXPECT_TRUE(platform.services()->heldAssertions().empty()) << "nothing here throttles an idle process";
    auto awake = info.beginActivity(sys::ActivityOptions::idleDisplaySleepDisabled, "Slides");
    const auto held = platform.services()->heldAssertions();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].reason, "Slides");
    EXPECT_EQ(held[0].kind, PowerAssertionKind::preventDisplaySleep);
    // Ending both activities releases the single assertion, and its cookie is the only one
    // recorded.
    info.endActivity(awake);
    info.endActivity(idle);
    EXPECT_TRUE(platform.services()->heldAssertions().empty());
    EXPECT_EQ(platform.services()->releasedCookies(), std::vector<std::uint32_t>{held[0].cookie});
}

}  // namespace
