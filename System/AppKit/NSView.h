#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "System/AppKit/NSGeometry.h"
#include "System/AppKit/NSResponder.h"
#include "System/AppKit/WindowingBackend.h"

namespace sys {

class NSWindow;

// A rectangle of a window. Frames are in points in the superview's coordinates, origin at
// the bottom left; subviews are owned by their superview. When the view is in a window that
// the desktop shows, a platform peer mirrors it.
class NSView : public NSResponder {
public:
    explicit NSView(NSRect frame = {});
    ~NSView() override;

    // The class name, and whether the view is of the named class or inherits from it (lookups
    // by name; a name of no class matches nothing).
    virtual const char* className() const { return "NSView"; }
    virtual bool isKindOfClass(std::string_view name) const;
    // "<ClassName: 0x...>".
    std::string description() const;

    NSRect frame() const { return frame_; }
    void setFrame(const NSRect& frame);
    void setFrameOrigin(const NSPoint& origin);
    void setFrameSize(const NSSize& size);
    // The view's own coordinate space: the frame's size at the bounds origin.
    NSRect bounds() const { return NSRect{boundsOrigin_, frame_.size}; }
    void setBoundsOrigin(const NSPoint& origin);
    // Scrolls the nearest clip view above this view so that `point` (in this view's
    // coordinates) lies at the clip view's bounds origin, as far as the document allows;
    // nothing when no clip view encloses the view.
    void scroll(const NSPoint& point);

    const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
    NSView* superview() const { return superview_; }
    NSWindow* window() const { return window_; }
    void addSubview(std::shared_ptr<NSView> view);
    void removeFromSuperview();
    // True when `view` is this view or lies below it.
    bool isDescendantOf(const NSView* view) const;

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);

    NSResponder* nextResponder() const override;
    ViewPeer* peer() const { return peer_.get(); }
    // For a desktop layer that shows a view outside any window (inside a popup of its own):
    // gives the view its peer. The view drops it when it leaves its superview.
    void setPeer(std::unique_ptr<ViewPeer> peer);

    // Window plumbing: the window sets itself on its frame view; the rest follow.
    void setWindowForViewTree(NSWindow* window);

protected:
    virtual void frameDidChange() {}
    virtual void peerAttached() {}
    // The view (or an ancestor) entered a window or left it; window() tells which.
    virtual void viewDidMoveToWindow() {}

private:
    void attachPeers();
    void detachPeers();

    NSRect frame_;
    NSPoint boundsOrigin_;
    bool hidden_ = false;
    std::vector<std::shared_ptr<NSView>> subviews_;
    NSView* superview_ = nullptr;
    NSWindow* window_ = nullptr;
    std::unique_ptr<ViewPeer> peer_;
};

}  // namespace sys
