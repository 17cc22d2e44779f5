#pragma once

#include <memory>

#include "System/AppKit/NSGeometry.h"

namespace sys {
class NSSplitView;
class NSView;
class NSWindow;
}  // namespace sys

namespace corvale {

// Window helpers. Points, origin at the bottom left, y upwards. Main thread only.

// The frame view's subview of the class "NSTitlebarContainerView" (or a subclass); null when
// the window has no content view, the content view no superview, or there is no such view.
std::shared_ptr<sys::NSView> titlebarContainerView(const sys::NSWindow& window);
// The "NSTitlebarView" (or a subclass) inside titlebarContainerView; null when either is missing.
std::shared_ptr<sys::NSView> titlebarView(const sys::NSWindow& window);
// The first split view below the content view: its direct subviews first, then each
// subview's own listing in turn. Null when there is none.
std::shared_ptr<sys::NSSplitView> splitView(const sys::NSWindow& window);

// The frame that holds a content area of `size`, the left and top edges kept in place.
void setFrameSize(sys::NSWindow& window, const sys::NSSize& size, bool display, bool animated);
// The frame at `origin` with the frame size `target`.
void setFrameSize(sys::NSWindow& window, const sys::NSPoint& origin, const sys::NSSize& target, bool display,
                  bool animated);
// Centres the window on its screen by the screen's visible height and width; a window on no
// screen stays where it is.
void moveToCenter(sys::NSWindow& window);
// A rectangle of the size of `rect` whose top-left corner is where the window's cascading
// puts the next window after one whose top-left corner is that of `rect`. The window itself
// is cascaded from there, as asking it to cascade does.
sys::NSRect cascadeRect(sys::NSWindow& window, const sys::NSRect& rect);
// Sizes the window to `percent` (1 = all) of the main screen's visible area (1024 by 768
// when there is no screen) and centres it there, animated.
void resizeToPercent(sys::NSWindow& window, sys::CGFloat percent);

}  // namespace corvale
