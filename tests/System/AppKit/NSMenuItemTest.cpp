/*
 * Checks how a menu item's key equivalent and modifier mask become a desktop shortcut string, and
 * how menus link together: a change anywhere in a submenu reaches the observer on the top menu, an
 * item added to a second menu leaves its first, and a disabled item performs nothing.
 */
#include "System/AppKit/NSMenuItem.h"

#include <gtest/gtest.h>

#include "System/AppKit/NSMenu.h"

using namespace sys;

namespace {

using Flags = NSEvent::ModifierFlags;

TEST(NSMenuItemTest, KeyEquivalentsBecomeTheDesktopsShortcuts) {
    struct Case {
        const char* label;
        const char* key;
        std::uint64_t mask;
        const char* shortcut;
    };
    const Case cases[] = {
        {"Command is Ctrl", "a", Flags::command, "Ctrl+A"},
        {"upper case adds Shift", "Z", Flags::command, "Ctrl+Shift+Z"},
        {"backspace character", "\b", Flags::command, "Ctrl+Backspace"},
        {"delete character", "\x7f", Flags::command, "Ctrl+Backspace"},
        {"Option is Alt", "s", Flags::command | Flags::option, "Ctrl+Alt+S"},
        {"Control is Meta", "q", Flags::control, "Meta+Q"},
        {"explicit Shift", "z", Flags::command | Flags::shift, "Ctrl+Shift+Z"},
        {"no modifier", "\r", 0, "Return"},
        {"a function key", "\xef\x9c\x84", Flags::command, "Ctrl+F1"},  // U+F704
        {"an arrow", "\xef\x9c\x80", 0, "Up"},                         // U+F700
        {"a digit", "1", Flags::command, "Ctrl+1"},
        {"none", "", Flags::command, ""},
    };
    for (const auto& c : cases) {
        // Title and action stay fixed; only the key and mask vary, so each expected shortcut
        // follows from those two alone.
        NSMenuItem item("x", "", c.key);
        item.setKeyEquivalentModifierMask(c.mask);
        EXPECT_EQ(item.portableShortcut(), c.shortcut) << c.label;
    }
    // The platform's default mask is Command.
    EXPECT_EQ(NSMenuItem("Copy", "copy:", "c").portableShortcut(), "Ctrl+C");
}

TEST(NSMenuItemTest, MenusReportChangesFromBelowToTheirTop) {
    auto top = std::make_shared<NSMenu>("");
    int changes = 0;
    // Only the top menu has an observer, so counts seen here show that changes in the Edit submenu
    // travel up once setSubmenu links it.
    top->setChangeObserver([&] { ++changes; });
    auto edit = std::make_shared<NSMenu>("Edit");
    auto item = top->addItem("Edit", "", "");
    item->setSubmenu(edit);
    // A snapshot rather than an exact count: the test needs only that each change sends at least
    // one notice.
    int before = changes;
    auto copy = edit->addItem("Copy", "copy:", "c");
    EXPECT_GT(changes, before);
    before = changes;
    copy->setEnabled(false);
    EXPECT_GT(changes, before);
    EXPECT_EQ(edit->supermenu(), top.get());
    EXPECT_EQ(top->itemWithTitle("Edit"), item);
    // An item moves: it belongs to one menu at a time.
    auto other = std::make_shared<NSMenu>("Other");
    // Adding copy to other takes it out of edit, leaving edit empty.
    other->addItem(copy);
    EXPECT_EQ(edit->numberOfItems(), 0);
    EXPECT_EQ(copy->menu(), other.get());
    // A disabled item sends nothing.
    copy->setEnabled(false);
    EXPECT_FALSE(copy->performAction());
}

}  // namespace
