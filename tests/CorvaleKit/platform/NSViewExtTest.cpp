/*
 * Exercises the subview-mirroring helpers on a parent 100 wide that holds two subviews, setting
 * the shared application's layout direction in each test. Only right-to-left moves anything. Each
 * call reflects a subview's x within the parent's width, so a second call restores the frame.
 * Asking to mirror a view that is not a direct subview ends the process.
 */
#include "CorvaleKit/platform/NSViewExt.h"

#include <gtest/gtest.h>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSView.h"
#include "tests/System/AppKit/AppKitFixture.h"

namespace {

using sys::NSApplication;
using sys::NSRect;
using sys::NSView;

class NSViewExtTest : public corvale::test::AppKitFixture {
protected:
    void SetUp() override {
        AppKitFixture::SetUp();
        parent->addSubview(first);
        parent->addSubview(second);
    }
    // This direction is the state the mirroring calls read; tests set it themselves rather than
    // relying on SetUp.
    static void direction(NSApplication::LayoutDirection d) { NSApplication::shared().setUserInterfaceLayoutDirection(d); }

    std::shared_ptr<NSView> parent = std::make_shared<NSView>(NSRect{{0, 0}, {100, 40}});
    std::shared_ptr<NSView> first = std::make_shared<NSView>(NSRect{{10, 5}, {30, 20}});
    std::shared_ptr<NSView> second = std::make_shared<NSView>(NSRect{{50, 0}, {50, 10}});
};

TEST_F(NSViewExtTest, RightToLeftMirrorsASubviewAndMirroringAgainPutsItBack) {
    direction(NSApplication::LayoutDirection::rightToLeft);
    corvale::mirrorImmediateSubviewIfNeeded(*parent, *first);
    // Mirrored x = parent width - x - width, here 100 - 10 - 30 = 60; y and size are unchanged.
    EXPECT_EQ(first->frame(), (NSRect{{60, 5}, {30, 20}}));
    corvale::mirrorImmediateSubviewIfNeeded(*parent, *first);
    EXPECT_EQ(first->frame(), (NSRect{{10, 5}, {30, 20}}));

    direction(NSApplication::LayoutDirection::leftToRight);
    // Under left-to-right neither the single nor the all-subviews call moves a frame.
    corvale::mirrorImmediateSubviewIfNeeded(*parent, *first);
    corvale::mirrorImmediateSubviewsIfNeeded(*parent);
    EXPECT_EQ(first->frame(), (NSRect{{10, 5}, {30, 20}}));
    EXPECT_EQ(second->frame(), (NSRect{{50, 0}, {50, 10}}));
}

TEST_F(NSViewExtTest, MirroringAllSubviewsLeavesTheExcludedOnes) {
    direction(NSApplication::LayoutDirection::rightToLeft);
    // second is excluded, so only first flips to 60; the next call has no exclusions and flips
    // both, sending first back to 10 and second from 50 to 100 - 50 - 50 = 0.
    corvale::mirrorImmediateSubviewsIfNeeded(*parent, {second.get()});
    EXPECT_EQ(first->frame(), (NSRect{{60, 5}, {30, 20}}));
    EXPECT_EQ(second->frame(), (NSRect{{50, 0}, {50, 10}}));
    corvale::mirrorImmediateSubviewsIfNeeded(*parent);
    EXPECT_EQ(first->frame(), (NSRect{{10, 5}, {30, 20}}));
    EXPECT_EQ(second->frame(), (NSRect{{0, 0}, {50, 10}}));
}

TEST_F(NSViewExtTest, MirroringAViewThatIsNoDirectSubviewStopsTheProcess) {
    // The threadsafe style re-runs the test binary for the death check instead of forking a
    // process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    direction(NSApplication::LayoutDirection::rightToLeft);
    auto grandchild = std::make_shared<NSView>(NSRect{{1, 1}, {2, 2}});
    first->addSubview(grandchild);
    EXPECT_DEATH(corvale::mirrorImmediateSubviewIfNeeded(*parent, *grandchild),
                 "<NSView: 0x[0-9a-f]+> is not a subview of <NSView: 0x[0-9a-f]+>, cannot mirror its layout");
}

}  // namespace
