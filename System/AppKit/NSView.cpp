/*
 * Keeps a tree of views and their platform peers in step. setWindowForViewTree() sets the window
 * down a whole subtree. attachPeers() creates peers top-down from the window's peer, and
 * detachPeers() destroys them children first. Frame and hidden changes reach a peer only when one
 * exists. Subviews are owned through shared_ptr, while superview_ and window_ are plain back
 * pointers that the destructor and removeFromSuperview() clear.
 */
#include "System/AppKit/NSView.h"

#include <algorithm>
#include <cstdio>

#include "System/AppKit/NSClipView.h"
#include "System/AppKit/NSWindow.h"

namespace sys {

NSView::NSView(NSRect frame) : frame_(frame) {}

NSView::~NSView() {
    // Subviews can outlive this view through other shared_ptr holders, so their back pointers are
    // cleared to avoid pointing at a destroyed parent.
    for (auto& view : subviews_) view->superview_ = nullptr;
}

bool NSView::isKindOfClass(std::string_view name) const {
    return name == "NSView" || name == "NSResponder" || name == "NSObject";
}

std::string NSView::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<") + className() + ": " + address + ">";
}

void NSView::setFrame(const NSRect& frame) {
    // An unchanged frame sends nothing to the peer and does not call frameDidChange().
    if (frame == frame_) return;
    frame_ = frame;
    if (peer_) peer_->setFrame(frame_);
    // Children keep their distance to the bottom edge; their platform positions move with it.
    for (auto& view : subviews_) {
        if (view->peer_) view->peer_->setFrame(view->frame_);
    }
    frameDidChange();
}

void NSView::setFrameOrigin(const NSPoint& origin) { setFrame(NSRect{origin, frame_.size}); }

void NSView::setFrameSize(const NSSize& size) { setFrame(NSRect{frame_.origin, size}); }

void NSView::setBoundsOrigin(const NSPoint& origin) { boundsOrigin_ = origin; }

void NSView::scroll(const NSPoint& point) {
    // Carry the point up into each superview's coordinates until a clip view holds it.
    NSPoint p = point;
    for (const NSView* view = this; view->superview_; view = view->superview_) {
        // For example, the point (10, 5) in a view with frame origin (20, 30) and bounds origin
        // (0, 0) becomes (30, 35) in the superview.
        p = NSPoint{view->frame_.origin.x + p.x - view->boundsOrigin_.x,
                    view->frame_.origin.y + p.y - view->boundsOrigin_.y};
        if (auto* clip = dynamic_cast<NSClipView*>(view->superview_)) {
            // constrainBoundsRect() limits the point to what the document allows before it becomes
            // the clip view's bounds origin. Only the nearest clip view scrolls.
            clip->scroll(clip->constrainBoundsRect(NSRect{p, clip->bounds().size}).origin);
            return;
        }
    }
}

void NSView::addSubview(std::shared_ptr<NSView> view) {
    // Null, this view, or any ancestor of this view is ignored, since adding an ancestor would
    // make the tree a cycle.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    // Leaves any previous superview first, so a view is never listed under two parents.
    view->removeFromSuperview();
    view->superview_ = this;
    subviews_.push_back(view);
    // A view whose window differs takes this view's window down its subtree. Otherwise, when this
    // view is shown, only the new view's missing peers are created.
    if (view->window_ != window_) view->setWindowForViewTree(window_);
    else if (window_ && peer_) view->attachPeers();
}

void NSView::removeFromSuperview() {
    NSView* parent = superview_;
    if (!parent) return;
    // Keeps the view alive while it leaves.
    std::shared_ptr<NSView> self;
    auto& siblings = parent->subviews_;
    auto found = std::find_if(siblings.begin(), siblings.end(), [&](const auto& v) { return v.get() == this; });
    if (found != siblings.end()) {
        self = *found;
        siblings.erase(found);
    }
    // Leaving the superview also leaves the window: the subtree's window is cleared and its peers
    // go.
    setWindowForViewTree(nullptr);
    // This also drops a peer given by setPeer() to a view outside any window, which
    // setWindowForViewTree() skips when window_ is already null.
    detachPeers();
    superview_ = nullptr;
}

void NSView::setPeer(std::unique_ptr<ViewPeer> peer) {
    peer_ = std::move(peer);
    if (!peer_) return;
    // A new peer starts from the view's current frame and hidden state before the subclass hears
    // of it.
    peer_->setFrame(frame_);
    if (hidden_) peer_->setHidden(true);
    peerAttached();
}

bool NSView::isDescendantOf(const NSView* view) const {
    for (const NSView* v = this; v; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

void NSView::setHidden(bool hidden) {
    hidden_ = hidden;
    if (peer_) peer_->setHidden(hidden);
}

NSResponder* NSView::nextResponder() const {
    if (superview_) return superview_;
    return window_;
}

void NSView::setWindowForViewTree(NSWindow* window) {
    // Returns early when the window is unchanged, so a subtree already in this window is not
    // walked again.
    if (window_ == window) return;
    if (window_) {
        // The window hears of the departure while the subtree is still attached, so it can drop a
        // first responder inside it.
        window_->viewWillLeaveWindow(*this);
        detachPeers();
    }
    window_ = window;
    for (auto& view : subviews_) view->setWindowForViewTree(window);
    // Children have already been given the window, but their parent (this view) had no peer yet,
    // so they skipped attaching. The attachPeers() call here creates peers from the top of the
    // subtree and then reaches them.
    if (window_ && (!superview_ || superview_->peer_)) attachPeers();
    // Runs after peers exist, so a subclass can already use its peer here.
    viewDidMoveToWindow();
}

void NSView::attachPeers() {
    // A view with no window or with a peer already does nothing, so repeated calls never create a
    // second peer.
    if (!window_ || peer_) return;
    if (auto* windowPeer = window_->peer()) peer_ = windowPeer->createViewPeer(*this);
    // Without a peer here the children get none either, since their widgets would live inside this
    // one.
    if (!peer_) return;
    peer_->setFrame(frame_);
    if (hidden_) peer_->setHidden(true);
    peerAttached();
    for (auto& view : subviews_) view->attachPeers();
}

void NSView::detachPeers() {
    // Children first: their platform widgets live inside ours.
    for (auto& view : subviews_) view->detachPeers();
    peer_.reset();
}

}  // namespace sys
