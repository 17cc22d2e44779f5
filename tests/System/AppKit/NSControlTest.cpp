/*
 * Checks two controls: a button's performClick sends its action only once an action is set and
 * while the button is enabled, going to its target or, without one, to the key window; a progress
 * indicator keeps its value inside its minimum and maximum and reports its position as a fraction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSButton.h"
#include "System/AppKit/NSProgressIndicator.h"
#include "System/AppKit/NSWindow.h"
#include "tests/System/AppKit/AppKitFixture.h"

using namespace sys;

namespace {

class NSControlTest : public corvale::test::AppKitFixture {};

TEST_F(NSControlTest, AClickSendsTheButtonsActionWhileItIsEnabled) {
    auto target = std::make_shared<NSObject>();
    std::vector<NSObject*> senders;
    target->addAction("go:", [&](NSObject* sender) { senders.push_back(sender); });
    NSButton button;
    button.performClick();  // no action: nothing to send
    button.setAction("go:");
    button.setTarget(target);
    button.performClick();
    button.setEnabled(false);
    button.performClick();
    // Three clicks, one delivery: the first had no action, and the third came after the button was
    // disabled.
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], &button);

    // Without a target the action goes along the responder chain: the key window answers it.
    auto window = NSWindow::make(NSRect{{0, 0}, {200, 100}}, NSWindowStyleMask::titled);
    window->addAction("chained:", [&](NSObject* sender) { senders.push_back(sender); });
    window->makeKeyAndOrderFront();
    NSButton chained;
    chained.setAction("chained:");
    chained.performClick();
    EXPECT_EQ(senders.size(), 2u);
}

TEST_F(NSControlTest, AProgressIndicatorHoldsItsValueInItsRange) {
    NSProgressIndicator bar;
    EXPECT_TRUE(bar.isIndeterminate());
    EXPECT_EQ(bar.fraction(), 0);
    bar.setIndeterminate(false);
    bar.setMaxValue(200);
    bar.setDoubleValue(50);
    // Range 0 to 200 with value 50 gives 50 / 200 = 0.25.
    EXPECT_DOUBLE_EQ(bar.fraction(), 0.25);
    // 50 + 500 = 550, which is held at the maximum of 200.
    bar.incrementBy(500);
    EXPECT_EQ(bar.doubleValue(), 200);
    bar.setDoubleValue(-3);
    EXPECT_EQ(bar.doubleValue(), 0);
    bar.setMinValue(100);
    EXPECT_EQ(bar.doubleValue(), 100) << "a new minimum pulls the value along";
    bar.setMaxValue(100);
    // Minimum and maximum are both 100, so the range has zero width and the fraction is expected
    // to be 0.
    EXPECT_EQ(bar.fraction(), 0) << "an empty range";
}

}  // namespace
