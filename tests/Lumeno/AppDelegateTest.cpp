/*
 * Tests the application delegate's edit menu, how its edit actions reach the key window, and what
 * it prints for opened links and at termination. Each test gets a fresh delegate from the fixture
 * member. The menu test first installs an empty main menu, so only what setupEditMenu adds is
 * counted.
 */
#include "Lumeno/AppDelegate.h"

#include <gtest/gtest.h>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSEvent.h"
#include "System/AppKit/NSMenu.h"
#include "System/AppKit/NSMenuItem.h"
#include "tests/CorvaleKit/KitFixture.h"

namespace {

using namespace sys;

class AppDelegateTest : public corvale::test::KitFixture {
protected:
    std::shared_ptr<lumeno::AppDelegate> delegate = std::make_shared<lumeno::AppDelegate>();
};

TEST_F(AppDelegateTest, TheEditMenuIsTheMainMenusOnlyItem) {
    NSApplication::shared().setMainMenu(std::make_shared<NSMenu>(""));
    delegate->setupEditMenu();
    const auto& top = NSApplication::shared().mainMenu()->items();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->title(), "Edit");
    ASSERT_TRUE(top[0]->submenu());
    EXPECT_EQ(top[0]->submenu()->title(), "Edit");
    struct Row {
        const char* action;
        const char* key;
        std::uint64_t modifiers;
    };
    // Rows follow the submenu's order. Only the command bit of each mask is compared, so any other
    // modifier bits set on an item are ignored.
    const Row rows[] = {
        {"editSelectAll", "a", NSEvent::ModifierFlags::command}, {"editTextCut", "x", NSEvent::ModifierFlags::command},
        {"editTextCopy", "c", NSEvent::ModifierFlags::command},  {"editTextPaste", "v", NSEvent::ModifierFlags::command},
        {"undo:", "z", NSEvent::ModifierFlags::command},         {"redo:", "Z", NSEvent::ModifierFlags::command},
        {"delete:", "\b", NSEvent::ModifierFlags::command},
    };
    const auto& items = top[0]->submenu()->items();
    // The matching count and the per-item separator check together mean the submenu holds exactly
    // these seven items and no dividers.
    ASSERT_EQ(items.size(), std::size(rows));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(rows[i].action);
        EXPECT_EQ(items[i]->action(), rows[i].action);
        EXPECT_EQ(items[i]->keyEquivalent(), rows[i].key);
        EXPECT_EQ(items[i]->keyEquivalentModifierMask() & NSEvent::ModifierFlags::command, rows[i].modifiers);
        EXPECT_FALSE(items[i]->isSeparatorItem());
    }
}

TEST_F(AppDelegateTest, TheFourEditActionsReachTheFirstResponder) {
    auto window = makeWindow(true);
    std::vector<std::string> received;
    // Each standard colon-ended selector is registered on the window. The delegate's own action
    // names must arrive as these selectors, in the same order.
    for (const char* action : {"selectAll:", "cut:", "copy:", "paste:"})
        window->addAction(action, [&received, action](NSObject*) { received.push_back(action); });
    for (const char* action : {"editSelectAll", "editTextCut", "editTextCopy", "editTextPaste"})
        EXPECT_TRUE(delegate->perform(action, nullptr)) << action;
    EXPECT_EQ(received, (std::vector<std::string>{"selectAll:", "cut:", "copy:", "paste:"}));
}

TEST_F(AppDelegateTest, LinksHandedToTheApplicationArePrintedAndNothingElse) {
    testing::internal::CaptureStdout();
    // The space in the file path comes out as %20, and the links print as one bracketed,
    // comma-separated list after the >> marker.
    delegate->application(NSApplication::shared(), {*URL::string("https://example.org/a.png"), URL::fileURLWithPath("/tmp/b c.png")});
    delegate->applicationWillTerminate(NSApplication::shared());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              ">> [https://example.org/a.png, file:///tmp/b%20c.png]\n-- applicationWillTerminate\n");
    EXPECT_TRUE(delegate->applicationShouldTerminateAfterLastWindowClosed(NSApplication::shared()));
    EXPECT_TRUE(NSApplication::shared().windows().empty());
}

}  // namespace
