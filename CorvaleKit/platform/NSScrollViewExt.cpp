/*
 * Scrolls a scroll view's document view to its top or bottom point, and does nothing when the
 * scroll view has no document view.
 */
#include "CorvaleKit/platform/NSScrollViewExt.h"

#include "System/AppKit/NSScrollView.h"

namespace corvale {

void scrollToBottom(sys::NSScrollView& scrollView) {
    if (auto document = scrollView.documentView()) document->scroll(sys::NSPoint{0, document->bounds().size.height});
}

void scrollToTop(sys::NSScrollView& scrollView) {
    if (auto document = scrollView.documentView()) document->scroll(sys::NSPoint{0, 0});
}

}  // namespace corvale
