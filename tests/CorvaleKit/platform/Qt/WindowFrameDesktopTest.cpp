/*
 * Checks, on a live Qt desktop, that frames set on an NSWindow from code reach the window's Qt
 * widget, and that a snapshot of a shown button holds drawn pixels. Each frame case makes a
 * window, waits for its widget to show and applies one change. It then waits until the widget's
 * geometry equals the window's frame converted to Qt coordinates, and checks whether minimum and
 * maximum size are pinned together. The snapshot test builds a window whose content view holds one
 * button, and samples the button image's alpha.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <string>

#include "CorvaleKit/platform/ImageExt.h"
#include "CorvaleKit/platform/NSWindowExt.h"
#include "System/AppKit/NSButton.h"
#include "System/AppKit/NSImage.h"
#include "System/Graphics/CGImage.h"
#include "System/AppKit/NSScreen.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtGeometry.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"

namespace {

using namespace sys;

// Adds nothing to DesktopFixture, whose waitFor the tests use to wait until a condition holds.
class WindowFrameDesktopTest : public corvale::test::DesktopFixture {};

// The window on screen takes every frame the code gives it, whether or not the person may
// resize it.
TEST_F(WindowFrameDesktopTest, TheWidgetFollowsTheFrameSetFromCode) {
    // Neither flag is resizable. The resizable cases add that bit, and that bit alone decides
    // below whether a case counts as fixed.
    const auto titled = NSWindowStyleMask::titled | NSWindowStyleMask::closable;
    struct Case {
        const char* label;
        std::uint64_t style;
        std::function<void(NSWindow&)> change;
    };
    const Case cases[] = {
        {"resizable, a content size", titled | NSWindowStyleMask::resizable,
         [](NSWindow& w) { corvale::setFrameSize(w, NSSize{520, 410}, true, false); }},
        {"fixed, a content size", titled, [](NSWindow& w) { corvale::setFrameSize(w, NSSize{520, 410}, true, false); }},
        {"fixed, a smaller content size", titled, [](NSWindow& w) { corvale::setFrameSize(w, NSSize{250, 180}, true, false); }},
        {"fixed, origin and frame size", titled,
         [](NSWindow& w) { corvale::setFrameSize(w, NSPoint{60, 70}, NSSize{480, 360}, true, false); }},
        {"resizable, half the screen", titled | NSWindowStyleMask::resizable,
         [](NSWindow& w) { corvale::resizeToPercent(w, 0.5); }},
        {"fixed, half the screen", titled, [](NSWindow& w) { corvale::resizeToPercent(w, 0.5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto window = NSWindow::make(NSRect{{100, 100}, {400, 300}}, c.style);
        window->makeKeyAndOrderFront();
        auto* widget = QtWindowPeer::widgetOf(*window);
        ASSERT_TRUE(widget);
        // The starting size is read only once the widget shows, so it is compared against what is
        // actually on screen.
        ASSERT_TRUE(waitFor([&] { return widget->isVisible(); }));
        const QSize before = widget->size();

        c.change(*window);
        // The target comes from the frame the window reports after the change, not from the
        // numbers the case passed in, so any adjustment the window makes to the requested size is
        // what the widget must match.
        const QRect wanted = detail::toQtRect(window->frame());
        // Every case must move away from the starting size, or the wait below could pass without
        // the change ever reaching the widget.
        ASSERT_NE(wanted.size(), before) << "the case changes the size";
        EXPECT_TRUE(waitFor([&] { return widget->geometry() == wanted; }))
            << "on screen " << widget->geometry().width() << "x" << widget->geometry().height() << ", frame "
            << wanted.width() << "x" << wanted.height();
        // A fixed window stays fixed at its new size; a resizable one keeps its bounds.
        const bool fixed = !(c.style & NSWindowStyleMask::resizable);
        // Equal minimum and maximum sizes are how the widget is held at one size, so a resizable
        // window must not have them equal.
        EXPECT_EQ(widget->minimumSize() == widget->maximumSize(), fixed);
        if (fixed) {
            EXPECT_EQ(widget->maximumSize(), wanted.size());
        }
        window->close();
    }
}

// A view the desktop shows is snapshotted as the desktop draws it: a button in a window comes
// out at its size with its face drawn, not empty.
TEST_F(WindowFrameDesktopTest, ASnapshotOfAControlIsWhatTheDesktopDraws) {
    auto window = NSWindow::make(NSRect{{100, 100}, {300, 200}}, NSWindowStyleMask::titled);
    auto content = std::make_shared<NSView>(NSRect{{0, 0}, {300, 200}});
    auto button = std::make_shared<NSButton>(NSRect{{20, 20}, {120, 32}});
    button->setTitle("Press me");
    content->addSubview(button);
    window->setContentView(content);
    window->makeKeyAndOrderFront();
    auto picture = corvale::snapshot(*button);
    ASSERT_TRUE(picture && picture->cgImage());
    EXPECT_EQ(picture->size(), (CGSize{120, 32}));
    auto pixels = picture->cgImage();
    int drawn = 0;
    // Every second pixel is sampled in each direction, about a quarter of the image. The threshold
    // is an eighth of all pixels, so more than half the samples must have nonzero alpha. At 120 by
    // 32 pixels that is 960 samples against a threshold of 480.
    for (std::size_t y = 0; y < pixels->height(); y += 2) {
        for (std::size_t x = 0; x < pixels->width(); x += 2) drawn += pixels->pixel(x, y)[3] > 0;
    }
    EXPECT_GT(drawn, static_cast<int>(pixels->width() * pixels->height() / 8)) << "the button's face";
    window->close();
}

}  // namespace
