#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "System/AppKit/NSGeometry.h"

namespace sys {

class NSImage;
class NSMenu;
class NSView;
class NSWindow;

// A screen as the platform describes it, in global points (bottom-left origin at the
// lower-left corner of the primary screen).
struct ScreenDescription {
    NSRect frame;
    NSRect visibleFrame;  // without the desktop's panels
    CGFloat backingScaleFactor = 1;
    std::string name;
};

// The platform side of one view. Frames are in the superview's coordinates (bottom-left).
class ViewPeer {
public:
    virtual ~ViewPeer() = default;
    virtual void setFrame(const NSRect& frame) = 0;
    virtual void setHidden(bool hidden) = 0;
    // The view's text changed in the model (text fields and text views).
    virtual void setText(const std::string&) {}
    virtual void setEditable(bool) {}
    // What the view shows changed (a button's title or state, a progress indicator's value):
    // the peer reads it from the view.
    virtual void valueChanged() {}
    // A standard edit action ("copy:", "undo:", ...) on what the person edits; false when
    // this peer has nothing to edit, so the model does it.
    virtual bool performEditAction(const std::string&) { return false; }
    // The platform's focus follows the window's first responder.
    virtual void focus() {}
    // What the desktop draws for the view and its subviews, at `scale` pixels a point; null
    // when the peer draws nothing of its own.
    virtual std::shared_ptr<NSImage> snapshot(CGFloat /*scale*/) const { return nullptr; }
};

// The platform side of one window: a real top-level window of the desktop. It reports what
// the person or the window manager changes back to its NSWindow (frame, key state, closing).
class WindowPeer {
public:
    virtual ~WindowPeer() = default;

    // The window frame in global points; the peer converts to its own coordinates.
    virtual void setFrame(const NSRect& frame) = 0;
    virtual void orderFront(bool makeKey) = 0;
    virtual void orderOut() = 0;
    virtual void close() = 0;
    // Title, style mask, buttons, level, toolbar or title-bar flags changed.
    virtual void update() = 0;
    // Height the window draws above its content (its menu bar); 0 when none.
    virtual CGFloat contentInsetTop() const { return 0; }
    virtual void setFullScreen(bool) {}
    virtual void miniaturize() {}
    // The window's id for the desktop (an X11 window id), 0 when it has none yet.
    virtual unsigned long platformWindowId() const { return 0; }
    // A peer for a view that has entered this window; null keeps the view in the model only.
    virtual std::unique_ptr<ViewPeer> createViewPeer(NSView&) { return nullptr; }
    // The application's main menu was replaced or changed.
    virtual void mainMenuChanged(NSMenu*) {}
};

// Windows, screens and the main loop of a platform. The headless backend keeps windows as
// objects only; the desktop backend shows them.
class WindowingBackend {
public:
    virtual ~WindowingBackend() = default;

    virtual std::string name() const = 0;
    // The screens, the primary (menu-bar) screen first; never empty.
    virtual std::vector<ScreenDescription> screens() = 0;
    // A peer for a new window; null when windows exist as objects only.
    virtual std::unique_ptr<WindowPeer> createWindowPeer(NSWindow& window) = 0;

    // Runs the main loop until stop(); the main dispatch queue is drained in it.
    virtual void run() = 0;
    virtual void stop() = 0;

    // Brings the application in front of the others.
    virtual void activate() {}
    // The cursor shown over the application's windows ("arrow", "iBeam", "pointingHand", ...).
    virtual void setCursor(const std::string&) {}
    // The default line height of a layout for a font of this family and size.
    virtual CGFloat lineHeight(const std::string& family, CGFloat pointSize);

    // Makes this process the application's only instance. Returns true when it is (`receive`
    // is then called on the main queue with the arguments later starts hand over), false when
    // an instance runs already and took `arguments`: this process should end.
    virtual bool claimSingleInstance(const std::string& applicationId, const std::vector<std::string>& arguments,
                                     std::function<void(std::vector<std::string>)> receive);
};

}  // namespace sys
