/*
 * Moves subviews to their mirror-image positions when the application lays out right to left. Both
 * public functions return at once in a left-to-right interface and share one mirror step. The
 * single-subview form first checks that the subview's superview is the view and stops the process
 * if it is not.
 */
#include "CorvaleKit/platform/NSViewExt.h"

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSView.h"
#include "System/Base/Fatal.h"

namespace corvale {

namespace {

bool isRightToLeft() {
    return sys::NSApplication::shared().userInterfaceLayoutDirection() ==
           sys::NSApplication::LayoutDirection::rightToLeft;
}

void mirror(const sys::NSView& view, sys::NSView& subview) {
    const sys::NSRect frame = subview.frame();
    // Only x changes, reflected about the bounds width. For a bounds width of 300 and a subview at
    // x 20 with width 100, the new x is 300 - 120 = 180. Mirroring again gives 300 - 280 = 20.
    subview.setFrameOrigin(sys::NSPoint{view.bounds().size.width - (frame.origin.x + frame.size.width), frame.origin.y});
}

}  // namespace

void mirrorImmediateSubviewIfNeeded(sys::NSView& view, sys::NSView& subview) {
    if (!isRightToLeft()) return;
    if (subview.superview() != &view)
        sys::fatal(subview.description() + " is not a subview of " + view.description() + ", cannot mirror its layout");
    mirror(view, subview);
}

void mirrorImmediateSubviewsIfNeeded(sys::NSView& view, const std::set<const sys::NSView*>& excludedViews) {
    if (!isRightToLeft()) return;
    for (const auto& subview : view.subviews()) {
        if (!excludedViews.count(subview.get())) mirror(view, *subview);
    }
}

}  // namespace corvale
