#pragma once

namespace sys {
class NSScrollView;
}

namespace corvale {

// Scrolls the document view to the point (0, its bounds height), as far as it scrolls;
// nothing without a document view.
void scrollToBottom(sys::NSScrollView& scrollView);
// Scrolls the document view to the point (0, 0); nothing without a document view.
void scrollToTop(sys::NSScrollView& scrollView);

}  // namespace corvale
