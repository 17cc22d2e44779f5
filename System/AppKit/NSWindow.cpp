/*
 * Keeps a window's state (frame, style, title-bar settings, and the visible, key and closed flags)
 * and mirrors it to a platform window peer from the windowing backend. The constructor builds a
 * theme frame view holding a hidden title-bar container and the content view. make() then attaches
 * the peer and registers the window with the application. frame_ is the whole frame, including the
 * peer's top inset; contentRect() and frameRect() convert between the two. Every frame change,
 * whether requested or reported by the platform, lays out the views, autosaves the frame in user
 * defaults when a name is set, and tells the delegate.
 */
#include "System/AppKit/NSWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSScreen.h"
#include "System/AppKit/NSThemeFrame.h"
#include "System/AppKit/NSTitlebarContainerView.h"
#include "System/AppKit/NSTitlebarView.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/Foundation/UserDefaults.h"

namespace sys {

namespace {

// Numbers start at 1 and are taken atomically, so each window gets its own number even when
// windows are made on several threads.
std::atomic<long> nextWindowNumber{1};

// The offset between cascaded windows: about a title bar, so each title stays readable.
constexpr CGFloat cascadeOffset = 22;

// Reads the first four numbers of a saved frame as x, y, width and height, and ignores the rest,
// such as the saved screen frame. For example, "10 20 800 600 0 0 1440 900 " gives {{10, 20},
// {800, 600}}. Text that is not numeric, values that are not finite, or a side under 1 give
// nullopt.
std::optional<NSRect> parseFrame(const std::string& text) {
    std::istringstream in(text);
    double x, y, w, h;
    if (!(in >> x >> y >> w >> h)) return std::nullopt;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1) {
        return std::nullopt;
    }
    return NSRect{{x, y}, {w, h}};
}

// Keeps `rect` inside the visible frame of the screen it lies on most (the primary screen
// when it lies on none), shrinking it when it is larger.
NSRect clampToVisibleScreen(NSRect rect) {
    auto screen = NSScreen::bestFor(rect);
    if (!screen) {
        auto all = NSScreen::screens();
        // With no screen at all, the rectangle is kept as it is.
        if (all.empty()) return rect;
        screen = all.front();
    }
    NSRect v = screen->visibleFrame();
    // The size shrinks before the origin is clamped, which keeps clamp's lower bound no greater
    // than its upper. For example, a window 2000 wide on a visible frame 1440 wide becomes 1440
    // wide with x at the frame's left edge.
    rect.size.width = std::min(rect.size.width, v.size.width);
    rect.size.height = std::min(rect.size.height, v.size.height);
    rect.origin.x = std::clamp(rect.origin.x, minX(v), maxX(v) - rect.size.width);
    rect.origin.y = std::clamp(rect.origin.y, minY(v), maxY(v) - rect.size.height);
    return rect;
}

}  // namespace

// Builds the view tree without a peer. Until attachPeer() turns it into a frame rectangle, frame_
// holds the content rectangle.
NSWindow::NSWindow(const NSRect& contentRect, std::uint64_t styleMask)
    : number_(nextWindowNumber++), frame_(contentRect), styleMask_(styleMask) {
    frameView_ = std::make_shared<NSThemeFrame>(NSRect{{0, 0}, contentRect.size});
    titlebarContainer_ = std::make_shared<NSTitlebarContainerView>();
    titlebarContainer_->addSubview(std::make_shared<NSTitlebarView>());
    titlebarContainer_->setHidden(true);  // the window manager draws the real title bar
    frameView_->addSubview(titlebarContainer_);
    contentView_ = std::make_shared<NSView>(NSRect{{0, 0}, contentRect.size});
    frameView_->addSubview(contentView_);
    // The buttons at indexes 0, 1 and 2 are enabled by the closable, miniaturizable and resizable
    // styles. A change in any button's enabled state asks the peer to update.
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = std::make_shared<NSButton>();
        buttons_[i]->setOnEnabledChange([this] { peerUpdate(); });
    }
    updateStandardButtons();
}

std::shared_ptr<NSWindow> NSWindow::make(const NSRect& contentRect, std::uint64_t styleMask, NSBackingStoreType,
                                         bool) {
    // The window is registered only once a shared_ptr owns it, so the application can hold it.
    std::shared_ptr<NSWindow> window(new NSWindow(contentRect, styleMask));
    windowMade(window);
    return window;
}

void NSWindow::windowMade(const std::shared_ptr<NSWindow>& window) {
    // The peer is attached before the application hears of the window, so the window opens with
    // its platform window in place.
    window->attachPeer();
    NSApplication::shared().windowOpened(window);
}

NSWindow::~NSWindow() {
    // The views' platform widgets live inside the window's: they go first.
    frameView_->setWindowForViewTree(nullptr);
    peer_.reset();
}

void NSWindow::attachPeer() {
    peer_ = PlatformIntegration::current()->windowing()->createWindowPeer(*this);
    // The content rectangle from the constructor is kept. frameRect() can add the top inset only
    // once the peer exists to report it.
    NSRect content = frame_;
    if (peer_) peer_->mainMenuChanged(NSApplication::shared().mainMenu().get());
    // For example, content of 800x600 with a top inset of 28 becomes an 800x628 frame at the same
    // origin.
    frame_ = frameRect(content);
    // The views join the window after its peer exists, so attachPeers() can create their peers
    // from it.
    frameView_->setWindowForViewTree(this);
    layoutFrameView();
    if (peer_) {
        peer_->update();
        // The peer first gets the style and title-bar settings from update(), then the final
        // frame.
        peer_->setFrame(frame_);
    }
}

void NSWindow::layoutFrameView() {
    NSSize size = contentRect(frame_).size;
    frameView_->setFrame(NSRect{{0, 0}, size});
    // The title-bar container sits on the top edge of the content area with no height.
    titlebarContainer_->setFrame(NSRect{{0, size.height}, {size.width, 0}});
    if (contentView_) contentView_->setFrame(NSRect{{0, 0}, size});
}

// Geometry ----------------------------------------------------------------------------

NSRect NSWindow::frameRect(const NSRect& contentRect) const {
    // Without a peer there is no inset, so the frame and content rectangles are the same.
    CGFloat inset = peer_ ? peer_->contentInsetTop() : 0;
    return NSRect{contentRect.origin, {contentRect.size.width, contentRect.size.height + inset}};
}

NSRect NSWindow::contentRect(const NSRect& frameRect) const {
    CGFloat inset = peer_ ? peer_->contentInsetTop() : 0;
    // The content height stays at 0 or above when the inset is taller than the frame.
    return NSRect{frameRect.origin, {frameRect.size.width, std::max<CGFloat>(0, frameRect.size.height - inset)}};
}

void NSWindow::setMinSize(const NSSize& size) {
    if (size == minSize_) return;
    minSize_ = size;
    peerUpdate();
}

void NSWindow::setMaxSize(const NSSize& size) {
    if (size == maxSize_) return;
    maxSize_ = size;
    peerUpdate();
}

void NSWindow::setFrame(const NSRect& frame, bool, bool) {
    NSRect next = frame;
    // Sizes are held between minSize_ and maxSize_. When the two conflict, the minimum wins: a
    // minimum of 300 and a maximum of 200 give 300. The two bool parameters are not used.
    next.size.width = std::max(std::min(next.size.width, maxSize_.width), minSize_.width);
    next.size.height = std::max(std::min(next.size.height, maxSize_.height), minSize_.height);
    // A frame that is unchanged after clamping does nothing, so the delegate and user defaults
    // hear nothing.
    if (next == frame_) return;
    NSRect old = frame_;
    frame_ = next;
    if (peer_) peer_->setFrame(frame_);
    frameChanged(old.origin != frame_.origin, old.size != frame_.size);
}

// The platform already shows this frame, so it is taken as it is: not clamped to the size limits
// and not sent back to the peer.
void NSWindow::platformFrameChanged(const NSRect& frame) {
    if (frame == frame_) return;
    NSRect old = frame_;
    frame_ = frame;
    frameChanged(old.origin != frame_.origin, old.size != frame_.size);
}

// The views are laid out only after a size change. The frame is saved after any change, and the
// delegate learns of a move before a resize.
void NSWindow::frameChanged(bool moved, bool resized) {
    if (resized) layoutFrameView();
    saveFrame();
    if (auto delegate = this->delegate()) {
        if (moved) delegate->windowDidMove(*this);
        if (resized) delegate->windowDidResize(*this);
    }
}

// A new inset changes only how the frame splits into title bar and content, so the frame stays and
// only the views are laid out again.
void NSWindow::platformContentInsetChanged() { layoutFrameView(); }

void NSWindow::setFrameOrigin(const NSPoint& origin) { setFrame(NSRect{origin, frame_.size}); }

void NSWindow::setFrameTopLeftPoint(const NSPoint& point) {
    // Origins are at the bottom left. For example, a top left of (100, 900) with a height of 600
    // gives an origin of (100, 300).
    setFrameOrigin(NSPoint{point.x, point.y - frame_.size.height});
}

void NSWindow::setContentSize(const NSSize& size) {
    // frameRect() adds the peer's top inset to the requested content size.
    NSRect next = frameRect(NSRect{frame_.origin, size});
    // The top edge stays where it is.
    next.origin.y = maxY(frame_) - next.size.height;
    setFrame(next);
}

// The screen the frame overlaps most; null when it lies on none.
std::shared_ptr<NSScreen> NSWindow::screen() const { return NSScreen::bestFor(frame_); }

void NSWindow::center() {
    auto screen = this->screen();
    // A window that lies on no screen is centered on the main screen. With no screen at all, it
    // stays where it is.
    if (!screen) screen = NSScreen::main();
    if (!screen) return;
    NSRect v = screen->visibleFrame();
    // Floored to whole points. For example, a visible frame 1440 wide from x 0 and a window 800
    // wide give x 320.
    setFrameOrigin(NSPoint{std::floor(minX(v) + (v.size.width - frame_.size.width) / 2),
                           std::floor(minY(v) + (v.size.height - frame_.size.height) / 2)});
}

// A top left of (0, 0) leaves the window where it is. Any other point places the window's top left
// there, kept on a visible screen. The result is the next window's top left, cascadeOffset to the
// right of and below this window's top left.
NSPoint NSWindow::cascadeTopLeft(const NSPoint& topLeft) {
    if (topLeft.x != 0 || topLeft.y != 0) {
        NSRect placed{{topLeft.x, topLeft.y - frame_.size.height}, frame_.size};
        setFrame(clampToVisibleScreen(placed));
    }
    return NSPoint{minX(frame_) + cascadeOffset, maxY(frame_) - cascadeOffset};
}

// Autosave ----------------------------------------------------------------------------

std::string NSWindow::frameDefaultsKey(const std::string& name) { return "NSWindow Frame " + name; }

bool NSWindow::setFrameAutosaveName(const std::string& name) {
    if (!name.empty()) {
        // A name already held by another of the application's windows is refused, so no two
        // windows write the same key. An empty name always succeeds and turns autosaving off.
        for (const auto& window : NSApplication::shared().windows()) {
            if (window.get() != this && window->autosaveName_ == name) return false;
        }
    }
    // Cleared first so that while the stored frame is restored, saveFrame() sees no name and
    // writes to neither the old key nor the new one.
    autosaveName_.clear();
    if (!name.empty()) {
        auto stored = UserDefaults::standard().stringForKey(frameDefaultsKey(name));
        // A stored frame that parses is moved onto a visible screen before it is used. A missing
        // or unreadable entry leaves the frame as it is.
        if (auto rect = stored ? parseFrame(*stored) : std::nullopt) setFrame(clampToVisibleScreen(*rect));
    }
    autosaveName_ = name;
    // Saves right away, so the key holds the current frame even when nothing was stored before.
    saveFrame();
    return true;
}

void NSWindow::saveFrame() {
    // Nothing is saved without a name or after close(). close() saves the last frame before it
    // sets closed_.
    if (autosaveName_.empty() || closed_) return;
    // The platform's layout: the frame, then the visible frame of its screen, whole points.
    NSRect v = screen() ? screen()->visibleFrame() : NSRect{};
    // For example, a frame of {{100.4, 200.6}, {800, 600}} on a visible frame of {{0, 0}, {1440,
    // 875}} gives "100 201 800 600 0 0 1440 875 ", with a trailing space.
    char text[160];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld %ld %ld %ld %ld ", std::lround(minX(frame_)),
                  std::lround(minY(frame_)), std::lround(frame_.size.width), std::lround(frame_.size.height),
                  std::lround(minX(v)), std::lround(minY(v)), std::lround(v.size.width), std::lround(v.size.height));
    auto& defaults = UserDefaults::standard();
    // Writes only when the text differs, so moves that round to the same points do not rewrite
    // user defaults.
    if (defaults.stringForKey(frameDefaultsKey(autosaveName_)) != std::optional<std::string>(text)) {
        defaults.setString(text, frameDefaultsKey(autosaveName_));
    }
}

// Style and title bar -----------------------------------------------------------------

void NSWindow::peerUpdate() {
    if (peer_) peer_->update();
}

void NSWindow::updateStandardButtons() {
    // Each button needs a titled window, and then its own style bit.
    bool titled = styleMask_ & NSWindowStyleMask::titled;
    buttons_[0]->setEnabled(titled && (styleMask_ & NSWindowStyleMask::closable));
    buttons_[1]->setEnabled(titled && (styleMask_ & NSWindowStyleMask::miniaturizable));
    buttons_[2]->setEnabled(titled && (styleMask_ & NSWindowStyleMask::resizable));
}

void NSWindow::setStyleMask(std::uint64_t mask) {
    styleMask_ = mask;
    updateStandardButtons();
    peerUpdate();
}

void NSWindow::setTitle(std::string title) {
    title_ = std::move(title);
    peerUpdate();
}

void NSWindow::setTitleVisibility(NSWindowTitleVisibility visibility) {
    titleVisibility_ = visibility;
    peerUpdate();
}

void NSWindow::setTitlebarAppearsTransparent(bool transparent) {
    titlebarTransparent_ = transparent;
    peerUpdate();
}

void NSWindow::setTitlebarSeparatorStyle(NSTitlebarSeparatorStyle style) {
    separatorStyle_ = style;
    peerUpdate();
}

NSButton* NSWindow::standardWindowButton(NSWindowButton button) const {
    // An untitled window reports no standard buttons, even though the buttons exist. Otherwise the
    // enum value is the index into buttons_.
    if (!(styleMask_ & NSWindowStyleMask::titled)) return nullptr;
    return buttons_[static_cast<int>(button)].get();
}

void NSWindow::setToolbar(std::shared_ptr<NSToolbar> toolbar) {
    toolbar_ = std::move(toolbar);
    peerUpdate();
}

void NSWindow::setToolbarStyle(NSWindowToolbarStyle style) {
    toolbarStyle_ = style;
    peerUpdate();
}

void NSWindow::setLevel(int level) {
    level_ = level;
    peerUpdate();
}

void NSWindow::setAppearanceName(std::string name) {
    appearance_ = std::move(name);
    peerUpdate();
}

// Content -----------------------------------------------------------------------------

void NSWindow::setContentView(std::shared_ptr<NSView> view) {
    // Setting the current view again does nothing, so it is not removed and added back.
    if (view == contentView_) return;
    if (contentView_) contentView_->removeFromSuperview();
    contentView_ = std::move(view);
    if (!contentView_) return;
    // The new view leaves any earlier superview, is sized to the content area, and joins the frame
    // view under the window.
    contentView_->removeFromSuperview();
    contentView_->setFrame(NSRect{{0, 0}, contentRect(frame_).size});
    frameView_->addSubview(contentView_);
}

// Ordering and key state --------------------------------------------------------------

void NSWindow::makeKeyAndOrderFront(NSObject*) {
    // A closed window opens again: the application registers it anew before it is shown.
    if (closed_) {
        closed_ = false;
        NSApplication::shared().windowOpened(std::static_pointer_cast<NSWindow>(shared_from_this()));
    }
    visible_ = true;
    miniaturized_ = false;
    if (peer_) peer_->orderFront(true);
    makeKeyWindow();
}

void NSWindow::orderFront(NSObject*) {
    // Unlike makeKeyAndOrderFront(), this does not reopen a closed window.
    if (closed_) return;
    visible_ = true;
    if (peer_) peer_->orderFront(false);
}

void NSWindow::orderFrontRegardless() { orderFront(); }

void NSWindow::orderOut(NSObject*) {
    // A window that is already hidden returns at once. Hiding the key window also gives up key
    // status.
    if (!visible_) return;
    visible_ = false;
    if (peer_) peer_->orderOut();
    if (isKeyWindow()) platformResignedKey();
}

void NSWindow::setIsVisible(bool visible) {
    if (visible) orderFront();
    else orderOut();
}

void NSWindow::makeKeyWindow() {
    // Only an open window that can become key does. platformBecameKey() then does the bookkeeping
    // shared with reports from the platform.
    if (!canBecomeKeyWindow() || closed_) return;
    platformBecameKey();
}

void NSWindow::makeMainWindow() {
    if (canBecomeMainWindow() && !closed_) NSApplication::shared().windowBecameMain(*this);
}

bool NSWindow::isKeyWindow() const { return NSApplication::shared().keyWindow().get() == this; }

bool NSWindow::isMainWindow() const { return NSApplication::shared().mainWindow().get() == this; }

void NSWindow::platformBecameKey() {
    // A window that is already key or is closed does nothing, so the delegate hears of each
    // becoming key once.
    if (isKeyWindow() || closed_) return;
    NSApplication::shared().windowBecameKey(*this);
    if (auto delegate = this->delegate()) delegate->windowDidBecomeKey(*this);
}

void NSWindow::platformResignedKey() {
    NSApplication::shared().windowResignedKey(*this);
    if (auto delegate = this->delegate()) delegate->windowDidResignKey(*this);
}

void NSWindow::miniaturize(NSObject*) {
    miniaturized_ = true;
    if (peer_) peer_->miniaturize();
}

void NSWindow::deminiaturize(NSObject*) {
    miniaturized_ = false;
    orderFront();
}

void NSWindow::toggleFullScreen(NSObject*) {
    // Flips the full-screen bit of the style mask and tells the peer the new state.
    bool full = !(styleMask_ & NSWindowStyleMask::fullScreen);
    styleMask_ = full ? styleMask_ | NSWindowStyleMask::fullScreen : styleMask_ & ~NSWindowStyleMask::fullScreen;
    if (peer_) peer_->setFullScreen(full);
}

// Closing -----------------------------------------------------------------------------

void NSWindow::performClose(NSObject*) {
    // Like a click on the close button: ignored for a window that is closed or lacks the closable
    // style, and the delegate can refuse.
    if (closed_ || !(styleMask_ & NSWindowStyleMask::closable)) return;
    if (auto delegate = this->delegate(); delegate && !delegate->windowShouldClose(*this)) return;
    close();
}

void NSWindow::platformCloseRequested() {
    if (closed_) return;
    // Closable is not checked for a close the platform asks for; only the delegate can refuse it.
    if (auto delegate = this->delegate(); delegate && !delegate->windowShouldClose(*this)) return;
    close();
}

void NSWindow::close() {
    if (closed_) return;
    // The delegate hears first, and the frame is saved while closed_ is still false, since
    // saveFrame() skips closed windows.
    if (auto delegate = this->delegate()) delegate->windowWillClose(*this);
    saveFrame();
    closed_ = true;
    visible_ = false;
    if (peer_) peer_->orderOut();
    // A window released when closed gives up its platform window. The views lose their peers
    // first, the peer is closed and freed, and then the views take the window back without peers,
    // because attachPeers() finds no window peer.
    if (releasedWhenClosed_ && peer_) {
        frameView_->setWindowForViewTree(nullptr);
        peer_->close();
        peer_.reset();
        frameView_->setWindowForViewTree(this);
    }
    NSApplication::shared().windowClosed(*this);
}

// Responders --------------------------------------------------------------------------

bool NSWindow::makeFirstResponder(NSResponder* responder) {
    // Naming the window itself means no first responder.
    if (responder == this) responder = nullptr;
    if (responder == firstResponder_) return true;
    if (responder) {
        auto* view = dynamic_cast<NSView*>(responder);
        // Only a view of this window that accepts first responder qualifies. Otherwise the result
        // is false and the current first responder stays.
        if (!view || view->window() != this || !responder->acceptsFirstResponder()) return false;
    }
    firstResponder_ = responder;
    // The view's platform widget takes focus when it has one. A null responder only clears the
    // first responder.
    if (auto* view = dynamic_cast<NSView*>(responder); view && view->peer()) view->peer()->focus();
    return true;
}

// A view calls this while leaving the window. A first responder inside the leaving subtree is
// cleared, so the window keeps no pointer to a view outside it.
void NSWindow::viewWillLeaveWindow(NSView& view) {
    auto* current = dynamic_cast<NSView*>(firstResponder_);
    if (current && current->isDescendantOf(&view)) firstResponder_ = nullptr;
}

}  // namespace sys
