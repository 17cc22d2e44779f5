/*
 * Keeps one clip view as the scroll view's subview and treats the clip view's first subview as the
 * document. The clip view's bounds are the visible part, and the clip view is resized to fill the
 * scroll view.
 */
#include "System/AppKit/NSScrollView.h"

namespace sys {

NSScrollView::NSScrollView(NSRect frame)
    : NSView(frame), clipView_(std::make_shared<NSClipView>(NSRect{{0, 0}, frame.size})) {
    addSubview(clipView_);
}

std::shared_ptr<NSView> NSScrollView::documentView() const {
    return clipView_->subviews().empty() ? nullptr : clipView_->subviews().front();
}

void NSScrollView::setDocumentView(std::shared_ptr<NSView> view) {
    if (auto old = documentView()) old->removeFromSuperview();
    if (view) clipView_->addSubview(std::move(view));
    // Scrolls back to the origin so a new document does not appear at the old offset.
    clipView_->scroll(NSPoint{});
}

NSRect NSScrollView::documentVisibleRect() const { return clipView_->bounds(); }

void NSScrollView::frameDidChange() { clipView_->setFrame(NSRect{{0, 0}, frame().size}); }

}  // namespace sys
