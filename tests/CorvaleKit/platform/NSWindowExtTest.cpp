#include "CorvaleKit/platform/NSWindowExt.h"

#include <gtest/gtest.h>

#include "System/AppKit/NSScreen.h"
#include "System/AppKit/NSSplitView.h"
#include "System/AppKit/NSWindow.h"
#include "tests/System/AppKit/AppKitFixture.h"

namespace {

using sys::NSPoint;
using sys::NSRect;
using sys::NSSize;
using sys::NSView;

class NSWindowExtTest : public corvale::test::AppKitFixture {
protected:
    static std::shared_ptr<sys::NSWindow> window(NSRect contentRect = {{100, 500}, {400, 400}}) {
        return sys::NSWindow::make(contentRect, sys::NSWindowStyleMask::titled | sys::NSWindowStyleMask::resizable);
    }
    static std::shared_ptr<NSView> add(NSView& parent, std::shared_ptr<NSView> child) {
        parent.addSubview(child);
        return child;
    }
};

TEST_F(NSWindowExtTest, TitleBarViewsAreFoundByClassNameInTheFrameView) {
    auto w = window();
    auto container = corvale::titlebarContainerView(*w);
    ASSERT_TRUE(container);
    EXPECT_TRUE(container->isKindOfClass("NSTitlebarContainerView"));
    EXPECT_EQ(container->superview(), w->contentView()->superview());
    auto bar = corvale::titlebarView(*w);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), container.get());

    // Without a content view there is no way to the frame view.
    w->setContentView(nullptr);
    EXPECT_FALSE(corvale::titlebarContainerView(*w));
    EXPECT_FALSE(corvale::titlebarView(*w));
    // A content view outside any window has no frame view above it either.
    w->setContentView(std::make_shared<NSView>());
    w->contentView()->removeFromSuperview();
    EXPECT_FALSE(corvale::titlebarContainerView(*w));
}

TEST_F(NSWindowExtTest, SplitViewIsTheFirstInListingOrderNotTheShallowest) {
    auto w = window();
    EXPECT_FALSE(corvale::splitView(*w));

    // content ─ a ─ a1 ─ deep split
    //         └ b ─ shallow split (fewer levels down, but listed after a's own listing)
    auto& content = *w->contentView();
    auto a = add(content, std::make_shared<NSView>());
    auto b = add(content, std::make_shared<NSView>());
    auto a1 = add(*a, std::make_shared<NSView>());
    auto deep = add(*a1, std::make_shared<sys::NSSplitView>());
    auto shallow = add(*b, std::make_shared<sys::NSSplitView>());
    EXPECT_EQ(corvale::splitView(*w), deep);

    // A split view directly in the content view comes before anything below.
    auto direct = add(content, std::make_shared<sys::NSSplitView>());
    EXPECT_EQ(corvale::splitView(*w), direct);
}

TEST_F(NSWindowExtTest, FrameSizeKeepsTheTopAndLeftEdges) {
    const struct {
        const char* label;
        NSSize content;
    } cases[] = {{"grows", {600, 700}}, {"shrinks", {200, 150}}, {"same", {400, 400}}};
    for (const auto& c : cases) {
        auto w = window(NSRect{{100, 500}, {400, 400}});
        ASSERT_EQ(sys::maxY(w->frame()), 900);
        corvale::setFrameSize(*w, c.content, true, false);
        EXPECT_EQ(sys::maxY(w->frame()), 900) << c.label;
        EXPECT_EQ(w->frame().origin.x, 100) << c.label;
        EXPECT_EQ(w->contentRect(w->frame()).size, c.content) << c.label;
    }
    auto w = window();
    corvale::setFrameSize(*w, NSPoint{20, 30}, NSSize{640, 480}, true, true);
    EXPECT_EQ(w->frame(), (NSRect{{20, 30}, {640, 480}}));
}

TEST_F(NSWindowExtTest, MoveToCenterUsesTheScreensVisibleAndFullHeights) {
    // A 1440 by 900 screen whose top 25 points are the desktop's panel.
    useScreen(NSRect{{0, 0}, {1440, 900}}, 25);
    auto w = window(NSRect{{5, 5}, {400, 300}});
    corvale::moveToCenter(*w);
    // x = (1440 - 400) / 2; y = 900 + (875 - 300) / 2 - 875.
    EXPECT_EQ(w->frame(), (NSRect{{520, 312.5}, {400, 300}}));

    // A window on no screen stays where it is.
    auto away = window(NSRect{{5000, 5000}, {400, 300}});
    corvale::moveToCenter(*away);
    EXPECT_EQ(away->frame().origin, (NSPoint{5000, 5000}));
}

TEST_F(NSWindowExtTest, CascadeRectIsWhereTheNextWindowGoes) {
    useScreen(NSRect{{0, 0}, {1440, 900}});
    auto w = window(NSRect{{0, 0}, {300, 200}});
    const NSRect result = corvale::cascadeRect(*w, NSRect{{100, 500}, {300, 200}});
    // The window is placed with its top-left corner at (100, 700); the next one 22 points
    // right and down from there.
    EXPECT_EQ(w->frame(), (NSRect{{100, 500}, {300, 200}}));
    EXPECT_EQ(result, (NSRect{{122, 478}, {300, 200}}));
}

TEST_F(NSWindowExtTest, ResizeToPercentCentresInTheMainScreensVisibleArea) {
    // The visible area 1440 by 875 at (0, 25): a dock of 25 points at the bottom.
    windowing().setScreens({sys::ScreenDescription{NSRect{{0, 0}, {1440, 900}}, NSRect{{0, 25}, {1440, 875}}, 1, "t"}});
    const struct {
        double percent;
        NSRect frame;
    } cases[] = {
        {0.5, {{360, 243.75}, {720, 437.5}}},
        {1, {{0, 25}, {1440, 875}}},
        {0.25, {{540, 353.125}, {360, 218.75}}},
    };
    for (const auto& c : cases) {
        auto w = window();
        corvale::resizeToPercent(*w, c.percent);
        EXPECT_EQ(w->frame(), c.frame) << c.percent;
    }
}

}  // namespace
