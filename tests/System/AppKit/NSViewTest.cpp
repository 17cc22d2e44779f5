/*
 * Exercises the view tree and what hangs off it: superview and window links as views are added and
 * moved, class-name matching, a scroll view's clip view and the limits on scrolling, the cursor
 * stack and a layout manager's line height. Each test builds its own views on the AppKitFixture,
 * and the cursor test reads the fixture's windowing() backend to see which cursor is shown.
 */
#include "System/AppKit/NSView.h"

#include <gtest/gtest.h>

#include "System/AppKit/NSCursor.h"
#include "System/AppKit/NSFont.h"
#include "System/AppKit/NSScrollView.h"
#include "System/AppKit/NSSplitView.h"
#include "System/AppKit/NSTextView.h"
#include "System/AppKit/NSWindow.h"
#include "tests/System/AppKit/AppKitFixture.h"

using namespace sys;

namespace {

class NSViewTest : public corvale::test::AppKitFixture {};

TEST_F(NSViewTest, SubviewsBelongToOneSuperviewAndFollowItIntoTheWindow) {
    auto window = NSWindow::make(NSRect{{0, 0}, {300, 200}}, NSWindowStyleMask::titled);
    auto outer = std::make_shared<NSView>(NSRect{{10, 10}, {100, 100}});
    auto inner = std::make_shared<NSSplitView>(NSRect{{0, 0}, {50, 50}});
    // Before outer has a window, inner's window is null; adding outer to the content view gives
    // inner the window through its superview chain.
    outer->addSubview(inner);
    EXPECT_EQ(inner->superview(), outer.get());
    EXPECT_EQ(inner->window(), nullptr);
    window->contentView()->addSubview(outer);
    EXPECT_EQ(inner->window(), window.get());
    EXPECT_TRUE(inner->isDescendantOf(window->contentView().get()));
    EXPECT_EQ(inner->nextResponder(), outer.get());
    // A view cannot hold its own ancestor.
    inner->addSubview(outer);
    EXPECT_EQ(outer->superview(), window->contentView().get());
    // Moving a view takes it from its old superview.
    window->contentView()->addSubview(inner);
    EXPECT_TRUE(outer->subviews().empty());
    inner->removeFromSuperview();
    EXPECT_EQ(inner->window(), nullptr);
    EXPECT_EQ(inner->superview(), nullptr);
}

TEST_F(NSViewTest, ClassNamesMatchTheClassAndItsAncestors) {
    struct Case {
        std::shared_ptr<NSView> view;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {std::make_shared<NSTextView>(), "NSTextView", true},
        {std::make_shared<NSTextView>(), "NSText", true},
        {std::make_shared<NSTextView>(), "NSView", true},
        {std::make_shared<NSTextView>(), "NSTextField", false},
        {std::make_shared<NSSplitView>(), "NSSplitView", true},
        {std::make_shared<NSView>(), "NSSplitView", false},
        {std::make_shared<NSView>(), "", false},
    };
    // A view matches its own class name and each ancestor's, so an NSTextView is an NSText and an
    // NSView but not an NSTextField, and an empty name matches nothing.
    for (const auto& c : cases) EXPECT_EQ(c.view->isKindOfClass(c.name), c.matches) << c.view->className() << " " << c.name;
    auto view = std::make_shared<NSSplitView>();
    EXPECT_EQ(view->description().rfind("<NSSplitView: 0x", 0), 0u);
}

TEST_F(NSViewTest, ScrollViewShowsItsDocumentThroughTheClipView) {
    NSScrollView scroll(NSRect{{0, 0}, {100, 50}});
    EXPECT_EQ(scroll.documentView(), nullptr);
    auto document = std::make_shared<NSTextView>(NSRect{{0, 0}, {100, 400}});
    scroll.setDocumentView(document);
    EXPECT_EQ(scroll.documentView(), document);
    // Scrolling the clip view to y 350 shows 350 to 400, the top 50 points of the 400 point
    // document.
    scroll.contentView()->scroll(NSPoint{0, 350});
    EXPECT_EQ(scroll.documentVisibleRect(), (NSRect{{0, 350}, {100, 50}}));
    scroll.setFrameSize(NSSize{120, 60});
    EXPECT_EQ(scroll.contentView()->frame().size, (NSSize{120, 60}));
    document->setString("one two");
    document->setSelectedRange(NSRange{4, 3});
    EXPECT_EQ(document->selectedText(), "two");
}

TEST_F(NSViewTest, ScrollingAViewMovesItsClipViewWithinTheDocument) {
    // A 100 by 50 window onto a 100 by 400 document, which holds a note 100 points up.
    NSScrollView scroll(NSRect{{0, 0}, {100, 50}});
    auto document = std::make_shared<NSView>(NSRect{{0, 0}, {100, 400}});
    auto note = std::make_shared<NSView>(NSRect{{0, 100}, {100, 20}});
    document->addSubview(note);
    scroll.setDocumentView(document);
    const struct {
        const char* label;
        NSView* view;
        NSPoint point;
        NSPoint origin;  // of the visible rectangle after
    } cases[] = {
        {"inside", document.get(), {0, 120}, {0, 120}},
        {"past the top", document.get(), {0, 400}, {0, 350}},
        {"below the bottom", document.get(), {0, -30}, {0, 0}},
        {"sideways, where nothing is hidden", document.get(), {40, 10}, {0, 10}},
        {"a point of a view inside the document", note.get(), {0, 5}, {0, 105}},
    };
    // Each point becomes the origin of the visible rectangle, held between 0 and the document
    // height less the 50 point clip height: 400 clamps to 350, -30 to 0, and x 40 to 0 since the
    // document is no wider than the clip view. A point in note is in note's coordinates, so y 5 is
    // 105 in the document.
    for (const auto& c : cases) {
        c.view->scroll(c.point);
        EXPECT_EQ(scroll.documentVisibleRect().origin, c.origin) << c.label;
    }
    // A document smaller than the clip view stays at its origin.
    document->setFrameSize(NSSize{100, 30});
    document->scroll(NSPoint{0, 20});
    EXPECT_EQ(scroll.documentVisibleRect().origin, (NSPoint{0, 0}));
    // A view in no clip view: nothing to scroll, nothing happens.
    NSView loose(NSRect{{0, 0}, {10, 10}});
    loose.scroll(NSPoint{5, 5});
    EXPECT_EQ(loose.bounds().origin, (NSPoint{0, 0}));
}

TEST_F(NSViewTest, CursorStackIsBalancedByPops) {
    // The stack starts at the arrow cursor, which pops never remove; after each push and pop the
    // backend shows the cursor on top.
    EXPECT_EQ(NSCursor::current()->name(), "arrow");
    NSCursor::pointingHand()->push();
    NSCursor::iBeam()->push();
    EXPECT_EQ(windowing().cursor(), "iBeam");
    NSCursor::pop();
    EXPECT_EQ(windowing().cursor(), "pointingHand");
    NSCursor::pop();
    NSCursor::pop();  // one too many: nothing happens
    EXPECT_EQ(NSCursor::current()->name(), "arrow");
    EXPECT_EQ(windowing().cursor(), "arrow");
}

TEST_F(NSViewTest, FontLineHeightComesFromTheWindowingBackend) {
    NSLayoutManager layout;
    // The expected heights are the ones the fixture's windowing backend gives for these two fonts.
    EXPECT_EQ(layout.defaultLineHeight(*NSFont::systemFont(13)), 16);
    EXPECT_EQ(layout.defaultLineHeight(NSFont("Sans", 12)), 15);
}

}  // namespace
