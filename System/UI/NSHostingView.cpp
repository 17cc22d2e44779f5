/*
 * Connects a ViewGraph to a desktop view. Any change calls graphNeedsPass, which posts at most one
 * pass to the main queue. runPass refreshes the root environment (colour scheme, display scale,
 * desktop flag), lays the graph out at the view's bounds and calls the display handler.
 * displayList, bitmapImage and layoutSubtreeIfNeeded run a pass first whenever one is due or the
 * size is stale. The shared alive_ flag lets queued blocks and the desktop peer see that the view
 * has gone. As a window's content view, it bounds the window by the root's minimum and maximum
 * sizes.
 */
#include "System/UI/NSHostingView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "System/AppKit/NSAppearance.h"
#include "System/AppKit/NSColor.h"
#include "System/AppKit/NSScreen.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/SystemAppearance.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/UI/Color.h"
#include "System/UI/EnvironmentValues.h"
#include "System/UI/ViewRenderingBackend.h"
#include "System/UI/detail/ModifierKeys.h"

namespace sys {

NSHostingView::NSHostingView(View rootView) : graph_(std::make_unique<ViewGraph>(std::move(rootView))) {
    // The view registers as host before the first pass is scheduled, so the graph can reach it
    // from that pass on.
    graph_->setHost(this);
    graphNeedsPass();
}

NSHostingView::~NSHostingView() {
    *alive_ = false;
    // Detaching the host keeps the graph from calling back into this view while it is destroyed.
    graph_->setHost(nullptr);
    graph_.reset();
}

bool NSHostingView::isKindOfClass(std::string_view name) const { return name == "NSHostingView" || NSView::isKindOfClass(name); }

void NSHostingView::setRootView(View rootView) { graph_->setRootView(std::move(rootView)); }

ColorScheme NSHostingView::colorScheme() const {
    // The colour scheme comes from the root's preferred scheme first, then the window's named
    // appearance, then the system setting.
    if (preferredScheme_) return *preferredScheme_;
    if (auto* w = window(); w && !w->appearanceName().empty()) {
        auto appearance = NSAppearance::named(w->appearanceName());
        if (appearance) return appearance->isDark() ? ColorScheme::dark : ColorScheme::light;
    }
    return SystemAppearance::isDark() ? ColorScheme::dark : ColorScheme::light;
}

EnvironmentValues NSHostingView::rootEnvironment() const {
    EnvironmentValues values = graph_->environment();
    values.colorScheme = colorScheme();
    auto screen = window() ? window()->screen() : nullptr;
    if (!screen) screen = NSScreen::main();
    // With no window screen and no main screen, the scale is 1.
    values.displayScale = screen ? screen->backingScaleFactor() : 1;
    values.set<detail::DesktopLeavesKey>(shownByDesktop_);
    return values;
}

void NSHostingView::setShownByDesktop(bool shown) {
    if (shownByDesktop_ == shown) return;
    shownByDesktop_ = shown;
    graphNeedsPass();
}

NSSize NSHostingView::fittingSize() {
    graph_->setEnvironment(rootEnvironment());
    return graph_->sizeThatFits(ProposedViewSize::unspecified());
}

NSSize NSHostingView::minimumSize() {
    graph_->setEnvironment(rootEnvironment());
    // Text proposed no width wraps a character a line; the window need never be larger than
    // the root's ideal size for that.
    NSSize least = graph_->sizeThatFits(ProposedViewSize::zero());
    NSSize ideal = graph_->sizeThatFits(ProposedViewSize::unspecified());
    // Each dimension is the smaller of the two sizes: least {300, 900} and ideal {400, 200} give
    // {300, 200}.
    return {std::min(least.width, ideal.width), std::min(least.height, ideal.height)};
}

NSSize NSHostingView::maximumSize() {
    graph_->setEnvironment(rootEnvironment());
    return graph_->sizeThatFits(ProposedViewSize::infinite());
}

void NSHostingView::graphNeedsPass() {
    // Passes are coalesced: further calls before the queued block runs add nothing.
    if (passScheduled_) return;
    passScheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    DispatchQueue::main().async([alive, this] {
        // passScheduled_ is checked again because a synchronous runPass may already have done the
        // work; `this` is used only after the alive flag confirms the view still exists.
        if (auto still = alive.lock(); still && *still && passScheduled_) runPass();
    });
}

void NSHostingView::layoutSubtreeIfNeeded() {
    // A pass is also run when the graph was laid out at a size other than the current bounds.
    if (passScheduled_ || graph_->needsPass() || graph_->size() != bounds().size) runPass();
}

void NSHostingView::runPass() {
    // The flag is cleared before the work, so a change made during this pass schedules a fresh
    // one.
    passScheduled_ = false;
    graph_->setEnvironment(rootEnvironment());
    graph_->layout(bounds().size);
    setNeedsDisplay();
}

void NSHostingView::setNeedsDisplay() {
    if (display_) display_();
}

DisplayList NSHostingView::displayList() {
    if (graph_->needsPass() || graph_->size() != bounds().size) runPass();
    DisplayList list = graph_->displayList();
    list.size = bounds().size;
    // Only a view in a window paints the window background; outside a window the graph's list
    // background is kept.
    if (window()) list.background = Color(NSColor::windowBackgroundColor()).resolve(colorScheme());
    return list;
}

std::shared_ptr<NSImage> NSHostingView::bitmapImage(CGFloat scale) {
    // A scale of zero or below means the scale of the window's screen, or the main screen, or 1.
    if (scale <= 0) {
        auto screen = window() ? window()->screen() : nullptr;
        if (!screen) screen = NSScreen::main();
        scale = screen ? screen->backingScaleFactor() : 1;
    }
    if (graph_->needsPass() || graph_->size() != bounds().size) runPass();
    DisplayList list = graph_->displayList();
    list.size = bounds().size;
    // A view with no area renders nothing and returns null.
    if (list.size.width <= 0 || list.size.height <= 0) return nullptr;
    return ViewRenderingBackend::current()->render(list, scale);
}

void NSHostingView::keyDown(const NSEvent& event) {
    // The graph gets the key first (buttons, shortcuts); only a key it declines goes on to NSView.
    if (graph_->keyDown(event)) return;
    NSView::keyDown(event);
}

void NSHostingView::frameDidChange() {
    // Only a real size change schedules a pass.
    if (graph_->size() != bounds().size) graphNeedsPass();
}

void NSHostingView::viewDidMoveToWindow() {
    NSWindow* w = window();
    if (!w) return;
    // The window is fitted before the first pass, so the root's size limits apply as soon as it
    // appears.
    fitWindow();
    // Keys reach the root's buttons unless a text field of it (or another view) takes them.
    if (w->firstResponder() == w) w->makeFirstResponder(this);
    graphNeedsPass();
}

void NSHostingView::fitWindow() {
    NSWindow* w = window();
    // Only the window's content view sizes the window.
    if (!w || w->contentView().get() != this) return;
    NSSize least = minimumSize();
    NSSize most = maximumSize();
    NSSize current = w->contentRect(w->frame()).size;
    // The upper bound is max(least, most), so it never falls below the lower one: least 200, most
    // 150 and current 100 give 200.
    NSSize wanted{std::clamp(current.width, least.width, std::max(least.width, most.width)),
                  std::clamp(current.height, least.height, std::max(least.height, most.height))};
    w->setMinSize(w->frameRect(NSRect{{0, 0}, least}).size);
    // A root of bounded size bounds the window too, so the window manager does not offer more.
    NSSize largest = w->frameRect(NSRect{{0, 0}, most}).size;
    const CGFloat unbounded = std::numeric_limits<CGFloat>::max();
    // An infinite or maximal root size leaves that dimension of the window unbounded.
    w->setMaxSize({std::isfinite(most.width) && most.width < unbounded ? largest.width : unbounded,
                   std::isfinite(most.height) && most.height < unbounded ? largest.height : unbounded});
    // The window is resized only when its content size actually has to change.
    if (wanted != current) w->setContentSize(wanted);
}

std::optional<CGRect> NSHostingView::visibleRect(const NSView& view) const {
    auto found = visible_.find(&view);
    if (found == visible_.end()) return std::nullopt;
    return found->second;
}

void NSHostingView::addPlatformView(const std::shared_ptr<NSView>& view) { addSubview(view); }

void NSHostingView::removePlatformView(NSView& view) {
    visible_.erase(&view);
    view.removeFromSuperview();
}

void NSHostingView::placePlatformView(NSView& view, const CGRect& frame, const CGRect& visible) {
    // The visible part is remembered for visibleRect() and is dropped when the view is removed.
    visible_[&view] = visible;
    // Subviews are placed from the bottom edge.
    CGFloat height = bounds().size.height;
    // The y coordinate is flipped: in a view 300 tall, a frame at y 20 with height 40 is set at y
    // 240.
    view.setFrame(NSRect{{frame.origin.x, height - frame.origin.y - frame.size.height}, frame.size});
    // A view whose visible part has no area is hidden rather than removed.
    view.setHidden(visible.size.width <= 0 || visible.size.height <= 0);
}

void NSHostingView::focusPlatformView(NSView& view) {
    if (auto* w = window()) w->makeFirstResponder(&view);
    // The graph is told after the responder change, so it sees the new focus.
    graph_->platformFocusChanged(&view);
}

std::shared_ptr<void> NSHostingView::presentPopover(const CGRect& anchor, Edge::Value arrowEdge, View content,
                                                    std::function<void()> dismissed) {
    // With no popover handler installed, nothing is shown and null is returned.
    if (!popover_) return nullptr;
    return popover_(anchor, arrowEdge, std::move(content), std::move(dismissed));
}

void NSHostingView::preferredColorSchemeChanged(std::optional<ColorScheme> scheme) {
    if (preferredScheme_ == scheme) return;
    preferredScheme_ = scheme;
    if (auto* w = window()) {
        // Having no preferred scheme clears the window's appearance name, so colorScheme() falls
        // back to the system setting.
        w->setAppearanceName(!scheme ? std::string() : *scheme == ColorScheme::dark ? NSAppearance::darkAqua : NSAppearance::aqua);
    }
    graphNeedsPass();
}

}  // namespace sys
