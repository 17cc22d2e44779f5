/*
 * Checks the two scroll helpers on a 100 by 50 scroll view. scrollToBottom moves the visible
 * rectangle to the document's far end and scrollToTop brings it back to y 0, for documents taller
 * than, as tall as and shorter than the view, and a view with no document does not move.
 */
#include "CorvaleKit/platform/NSScrollViewExt.h"

#include <gtest/gtest.h>

#include "System/AppKit/NSScrollView.h"
#include "System/AppKit/NSTextView.h"

namespace {

using sys::NSRect;

TEST(NSScrollViewExt, ScrollsTheDocumentToItsEndsAsFarAsItGoes) {
    const struct {
        const char* label;
        sys::CGFloat documentHeight;
        sys::CGFloat bottom;  // the visible rectangle's y after scrollToBottom
    } cases[] = {
        {"taller than the view", 400, 350},
        {"as tall as the view", 50, 0},
        {"shorter than the view", 20, 0},
    };
    for (const auto& c : cases) {
        sys::NSScrollView scroll(NSRect{{0, 0}, {100, 50}});
        scroll.setDocumentView(std::make_shared<sys::NSTextView>(NSRect{{0, 0}, {100, c.documentHeight}}));
        corvale::scrollToBottom(scroll);
        // For the 400-high document the bottom is 400 - 50 = 350; a document no taller than the
        // view leaves y at 0.
        EXPECT_EQ(scroll.documentVisibleRect(), (NSRect{{0, c.bottom}, {100, 50}})) << c.label;
        corvale::scrollToTop(scroll);
        EXPECT_EQ(scroll.documentVisibleRect(), (NSRect{{0, 0}, {100, 50}})) << c.label;
    }
    // Without a document view nothing moves.
    sys::NSScrollView empty(NSRect{{0, 0}, {100, 50}});
    corvale::scrollToBottom(empty);
    EXPECT_EQ(empty.documentVisibleRect(), (NSRect{{0, 0}, {100, 50}}));
}

}  // namespace
