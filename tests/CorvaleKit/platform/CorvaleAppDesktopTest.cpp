/*
 * Tests the desktop app helpers: bringing windows forward after the application hides, reporting
 * full screen from the key window, and the crash test that asks before aborting. Cases are
 * table-driven. Each one installs a fresh shared NSApplication, so hidden state and windows do not
 * leak between cases. Windows, alerts and alert answers come from the KitFixture.
 */
#include "CorvaleKit/platform/CorvaleAppDesktop.h"

#include <gtest/gtest.h>

#include <csignal>

#include "System/AppKit/NSApplication.h"
#include "tests/CorvaleKit/KitFixture.h"

namespace {

using corvale::CorvaleAppDesktop;
using sys::NSApplication;

class CorvaleAppDesktopTest : public corvale::test::KitFixture {};

// Trace "unhide first, two windows, second key": window 1 is key before, both are ordered out and
// the app is hidden. After the operation, window 0 is key and the only one visible.
TEST_F(CorvaleAppDesktopTest, WindowsComeForwardAsEachOperationSays) {
    // Which window ends key and visible after each operation, for a set of windows made
    // hidden (none visible, none key unless said).
    enum Op { toFront, withUnHide, withUnHideFirst };
    const struct {
        const char* label;
        Op op;
        int windows;
        int keyBefore;  // -1: none
        int keyAfter;  // -1: none
        std::vector<bool> visibleAfter;
    } cases[] = {
        {"to front, no window", toFront, 0, -1, -1, {}},
        {"to front, two windows", toFront, 2, -1, -1, {true, false}},
        {"unhide, no window", withUnHide, 0, -1, -1, {}},
        {"unhide, one window", withUnHide, 1, -1, 0, {true}},
        {"unhide, two windows, none key", withUnHide, 2, -1, -1, {false, false}},
        {"unhide, two windows, second key", withUnHide, 2, 1, 1, {false, true}},
        {"unhide first, two windows, second key", withUnHideFirst, 2, 1, 0, {true, false}},
        {"unhide first, no window", withUnHideFirst, 0, -1, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new shared application per case, so earlier windows and the hidden flag are gone.
        NSApplication::setShared(std::make_shared<NSApplication>());
        auto& application = NSApplication::shared();
        std::vector<std::shared_ptr<sys::NSWindow>> windows;
        // Only the window at keyBefore is made as key.
        for (int i = 0; i < c.windows; ++i) windows.push_back(makeWindow(i == c.keyBefore));
        // Every window is ordered out so the case starts with none visible.
        for (auto& window : windows) window->orderOut();
        // Key status is set again after ordering out, so the chosen window is still key when the
        // app hides.
        if (c.keyBefore >= 0) windows[c.keyBefore]->makeKeyWindow();
        application.hide();

        switch (c.op) {
            case toFront: CorvaleAppDesktop::bringWindowToFront(); break;
            case withUnHide: CorvaleAppDesktop::bringWindowToFrontWithUnHide(); break;
            case withUnHideFirst: CorvaleAppDesktop::bringWindowToFrontWithUnHideFirst(); break;
        }
        // Every operation must unhide the app; activation is checked only for toFront.
        EXPECT_FALSE(application.isHidden());
        if (c.op == toFront) {
            EXPECT_TRUE(application.isActive());
        }
        // A keyAfter of −1 expects no key window at all.
        EXPECT_EQ(application.keyWindow(), c.keyAfter >= 0 ? windows[c.keyAfter] : nullptr);
        // visibleAfter has one entry per window, so an empty list matches zero windows.
        for (std::size_t i = 0; i < windows.size(); ++i) EXPECT_EQ(windows[i]->isVisible(), c.visibleAfter[i]) << i;
    }
}

// Full screen is reported from the key window: false with no window, false before toggling, and it
// follows each toggle.
TEST_F(CorvaleAppDesktopTest, FullScreenIsTheKeyWindowsPresentation) {
    EXPECT_FALSE(CorvaleAppDesktop::isFullScreen());
    auto window = makeWindow(true);
    EXPECT_FALSE(CorvaleAppDesktop::isFullScreen());
    window->toggleFullScreen();
    EXPECT_TRUE(CorvaleAppDesktop::isFullScreen());
    window->toggleFullScreen();
    EXPECT_FALSE(CorvaleAppDesktop::isFullScreen());
}

TEST_F(CorvaleAppDesktopTest, CrashTestAsksFirstAndEndsTheProcessOnlyOnOK) {
    // No key window: nothing is asked, nothing happens.
    CorvaleAppDesktop::triggerCrashTest();
    // No key window: nothing is asked.
    EXPECT_TRUE(alerts().empty());

    auto window = makeWindow(true);
    // An answer is queued before the call. With it, the call returns after showing exactly one
    // alert and the test goes on.
    responder().answerAlert(sys::AlertAnswer{1001, std::nullopt});
    CorvaleAppDesktop::triggerCrashTest();
    ASSERT_EQ(alerts().size(), 1u);
    // The question is in the informative text and the message text is empty.
    EXPECT_EQ(alerts().front().informativeText, "Manually trigger a crash?");
    EXPECT_EQ(alerts().front().messageText, "");

    // OK: the process ends abnormally, at once.
    EXPECT_EXIT(CorvaleAppDesktop::triggerCrashTest(), testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
