/*
 * Finds views in a window's hierarchy and sets window frames in bottom-left, y-up points. The
 * titlebar lookups go from the content view up to its superview and match direct subviews by class
 * name, one level at a time. The split view search checks all children before it descends. The
 * frame helpers turn content sizes, cascade points and screen areas into frames, and then call
 * setFrame or setFrameOrigin.
 */
#include "CorvaleKit/platform/NSWindowExt.h"

#include "System/AppKit/NSScreen.h"
#include "System/AppKit/NSSplitView.h"
#include "System/AppKit/NSView.h"
#include "System/AppKit/NSWindow.h"

namespace corvale {

namespace {

// The first direct subview of `view` of the named class or a subclass.
std::shared_ptr<sys::NSView> firstSubviewOfClass(const sys::NSView& view, std::string_view className) {
    // Only one level is searched, so a matching view nested deeper is not found.
    for (const auto& subview : view.subviews()) {
        if (subview->isKindOfClass(className)) return subview;
    }
    return nullptr;
}

// The listing order: the direct subviews, then the listing of each of them in turn.
std::shared_ptr<sys::NSSplitView> firstSplitView(const sys::NSView& view) {
    // All direct children are checked before any descent, so a split view directly under `view`
    // wins over one nested under an earlier sibling.
    for (const auto& subview : view.subviews()) {
        if (auto split = std::dynamic_pointer_cast<sys::NSSplitView>(subview)) return split;
    }
    // Each subtree is then searched in order with the same children-first rule, and the first hit
    // is returned.
    for (const auto& subview : view.subviews()) {
        if (auto split = firstSplitView(*subview)) return split;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<sys::NSView> titlebarContainerView(const sys::NSWindow& window) {
    const auto& content = window.contentView();
    // The titlebar container is a sibling of the content view, under the content view's superview,
    // so both views must exist.
    if (!content || !content->superview()) return nullptr;
    return firstSubviewOfClass(*content->superview(), "NSTitlebarContainerView");
}

std::shared_ptr<sys::NSView> titlebarView(const sys::NSWindow& window) {
    auto container = titlebarContainerView(window);
    return container ? firstSubviewOfClass(*container, "NSTitlebarView") : nullptr;
}

std::shared_ptr<sys::NSSplitView> splitView(const sys::NSWindow& window) {
    const auto& content = window.contentView();
    return content ? firstSplitView(*content) : nullptr;
}

void setFrameSize(sys::NSWindow& window, const sys::NSSize& size, bool display, bool animated) {
    // frameRect turns the content size into the full frame size, title bar included; only the size
    // of the result is used.
    const sys::NSSize frameSize = window.frameRect(sys::NSRect{{0, 0}, size}).size;
    const sys::NSRect current = window.frame();
    // Origin y shifts by the height change so the top edge stays where it was. A frame at y 100
    // with height 400 that gets a new frame height of 500 moves to y 100 + (400 - 500) = 0.
    window.setFrame(sys::NSRect{{current.origin.x, current.origin.y + (current.size.height - frameSize.height)},
                                frameSize},
                    display, animated);
}

void setFrameSize(sys::NSWindow& window, const sys::NSPoint& origin, const sys::NSSize& target, bool display,
                  bool animated) {
    window.setFrame(sys::NSRect{origin, target}, display, animated);
}

void moveToCenter(sys::NSWindow& window) {
    auto screen = window.screen();
    if (!screen) return;
    const sys::NSRect visible = screen->visibleFrame();
    const sys::NSRect full = screen->frame();
    const sys::NSSize size = window.frame().size;
    // For a visible width of 1440 and a window width of 600, x is 420. For a full height of 900, a
    // visible height of 875 and a window height of 400, y is 900 + 237.5 - 875 = 262.5.
    window.setFrameOrigin(sys::NSPoint{(visible.size.width - size.width) * 0.5,
                                       full.size.height + (visible.size.height - size.height) * 0.5 -
                                           visible.size.height});
}

sys::NSRect cascadeRect(sys::NSWindow& window, const sys::NSRect& rect) {
    // cascadeTopLeft takes and returns a top-left point, so the rectangle's top-left is its origin
    // y plus its height; the call also moves the window.
    const sys::NSPoint next = window.cascadeTopLeft(sys::NSPoint{rect.origin.x, rect.origin.y + rect.size.height});
    // The top-left point is turned back into a bottom-left origin. A returned point of (30, 770)
    // with height 400 gives origin (30, 370).
    return sys::NSRect{{next.x, next.y - rect.size.height}, rect.size};
}

void resizeToPercent(sys::NSWindow& window, sys::CGFloat percent) {
    auto screen = sys::NSScreen::main();
    // Without a main screen, the area is 1024 by 768 at the origin.
    const sys::NSRect visible = screen ? screen->visibleFrame() : sys::NSRect{{0, 0}, {1024, 768}};
    const sys::CGFloat width = visible.size.width * percent;
    const sys::CGFloat height = visible.size.height * percent;
    // The visible area's offset is included. A visible area of (0, 25, 1440, 875) at percent 0.5
    // gives a 720 by 437.5 frame at (360, 243.75).
    window.setFrame(sys::NSRect{{sys::minX(visible) + (visible.size.width - width) * 0.5,
                                 sys::minY(visible) + (visible.size.height - height) * 0.5},
                                {width, height}},
                    true, true);
}

}  // namespace corvale
