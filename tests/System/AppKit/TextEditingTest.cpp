/*
 * Checks TextEditing's standard actions, its read-only mode, its range clamping, and the
 * UTF-8/UTF-16 conversions it relies on. Actions are named by selector strings and run through
 * perform, whose second argument says whether the text may be changed. Ranges count UTF-16 units.
 * Cut, copy and paste go through the shared general pasteboard, which is cleared first so one
 * case's contents do not reach the next. Conversion replaces each broken UTF-8 sequence with
 * U+FFFD.
 */
#include "System/AppKit/TextEditing.h"

#include <gtest/gtest.h>

#include "System/AppKit/NSPasteboard.h"
#include "tests/support/TempHome.h"

using namespace sys;
using sys::detail::TextEditing;

namespace {

class TextEditingTest : public corvale::test::TempHome {};

TEST_F(TextEditingTest, StandardActionsOnTextAndSelection) {
    struct Case {
        const char* label;
        const char* text;
        NSRange selection;
        std::vector<std::string> actions;
        const char* expected;
        NSRange expectedSelection;
    };
    // Selections are {location, length}. For example, cutting {1,3} from "hello" takes "ell",
    // leaving "ho" with the caret at 1. In "cut then paste elsewhere", "he" is cut, the remaining
    // "llo" is selected, and pasting over it leaves "he" with the caret at 2. In the surrogate
    // case, "a😀" is three units, so deleting before 3 removes two and leaves the caret at 1.
    const Case cases[] = {
        {"select all", "hello", {2, 0}, {"selectAll:"}, "hello", {0, 5}},
        {"cut the selection", "hello", {1, 3}, {"cut:"}, "ho", {1, 0}},
        {"cut then paste elsewhere", "hello", {0, 2}, {"cut:", "selectAll:", "paste:"}, "he", {2, 0}},
        {"delete removes the selection", "hello", {1, 3}, {"delete:"}, "ho", {1, 0}},
        {"delete without selection removes the character before", "hello", {5, 0}, {"delete:"}, "hell", {4, 0}},
        {"delete at the start does nothing", "hello", {0, 0}, {"delete:"}, "hello", {0, 0}},
        {"delete takes a whole surrogate pair", "a\xf0\x9f\x98\x80", {3, 0}, {"delete:"}, "a", {1, 0}},
        {"undo puts back", "hello", {0, 5}, {"delete:", "undo:"}, "hello", {0, 5}},
        {"redo does again", "hello", {0, 5}, {"delete:", "undo:", "redo:"}, "", {0, 0}},
        {"undo with no history does nothing", "hello", {1, 0}, {"undo:"}, "hello", {1, 0}},
        {"copy changes nothing", "hello", {0, 5}, {"copy:"}, "hello", {0, 5}},
    };
    for (const auto& c : cases) {
        NSPasteboard::general().clearContents();
        TextEditing editing;
        editing.setUtf8(c.text);
        editing.setSelectedRange(c.selection);
        // Passing true lets every action change the text.
        for (const auto& action : c.actions) editing.perform(action, true);
        EXPECT_EQ(editing.utf8(), c.expected) << c.label;
        EXPECT_EQ(editing.selectedRange(), c.expectedSelection) << c.label;
    }
}

TEST_F(TextEditingTest, ReadOnlyTextCanBeSelectedAndCopiedOnly) {
    NSPasteboard::general().clearContents();
    TextEditing editing;
    editing.setUtf8("fixed");
    // With editing off, selecting and copying still succeed, while cut, paste and delete return
    // false and leave the text as it was. An unknown action fails either way.
    EXPECT_TRUE(editing.perform("selectAll:", false));
    EXPECT_TRUE(editing.perform("copy:", false));
    EXPECT_FALSE(editing.perform("cut:", false));
    EXPECT_FALSE(editing.perform("paste:", false));
    EXPECT_FALSE(editing.perform("delete:", false));
    EXPECT_EQ(editing.utf8(), "fixed");
    EXPECT_EQ(NSPasteboard::general().stringForType(NSPasteboardType::string), std::optional<std::string>("fixed"));
    EXPECT_FALSE(editing.perform("bold:", true));
}

TEST_F(TextEditingTest, RangesCountUtf16UnitsAndStayInsideTheText) {
    TextEditing editing;
    editing.setUtf8("h\xc3\xa9\xf0\x9f\x98\x80!");  // h é 😀 !
    // h, é, the two halves of 😀 and ! make five UTF-16 units.
    EXPECT_EQ(editing.text().size(), 5u);
    editing.setSelectedRange(NSRange{1, 3});
    EXPECT_EQ(editing.selectedUtf8(), "\xc3\xa9\xf0\x9f\x98\x80");
    // A length running past the end is cut short: {4,99} becomes {4,1}. A location past the end
    // becomes an empty range at the end, {5,0}.
    editing.setSelectedRange(NSRange{4, 99});
    EXPECT_EQ(editing.selectedRange(), (NSRange{4, 1}));
    editing.setSelectedRange(NSRange{99, 1});
    EXPECT_EQ(editing.selectedRange(), (NSRange{5, 0}));
}

TEST_F(TextEditingTest, BrokenUtf8BecomesReplacementCharacters) {
    struct Case {
        const char* label;
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"cut-off sequence at the end", "a\xe2\x82", u"a\uFFFD\uFFFD"},
        {"lead byte followed by ASCII", "\xc3(", u"\uFFFD("},
        {"four-byte character", "\xf0\x9f\x98\x80", u"\U0001F600"},
    };
    for (const auto& c : cases) EXPECT_EQ(sys::detail::utf16(c.bytes), c.expected) << c.label;
    // A lone high surrogate after a valid pair becomes U+FFFD, encoded as its three UTF-8 bytes,
    // on the way back.
    std::u16string halfPair = u"\U0001F600";
    halfPair.push_back(char16_t(0xD800));
    EXPECT_EQ(sys::detail::utf8(halfPair), "\xf0\x9f\x98\x80\xef\xbf\xbd");
}

}  // namespace
