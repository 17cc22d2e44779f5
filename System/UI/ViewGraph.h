#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/NSEvent.h"
#include "System/Graphics/Geometry.h"
#include "System/UI/DisplayList.h"
#include "System/UI/ProposedViewSize.h"
#include "System/UI/Styles.h"
#include "System/UI/View.h"

namespace sys {

class NSView;
class NSWindow;
class TextMeasurer;
struct EnvironmentValues;

namespace detail {
class Element;
class DrawContext;
struct HitEntry;
struct ElementHandle;
}  // namespace detail

// What a view tree needs from the place that shows it. NSHostingView is one; a graph without
// a host lays out and draws for tests and snapshots.
class ViewGraphHost {
public:
    virtual ~ViewGraphHost() = default;
    // State changed: run a pass (update, layout, draw) at the next turn of the main loop.
    virtual void graphNeedsPass() = 0;
    // The window alerts are attached to as sheets; null shows them application-modal.
    virtual NSWindow* graphWindow() const { return nullptr; }
    // Desktop views of the tree (text fields, representables): added, placed, removed. `frame`
    // and `visible` (the part not clipped away) are in root coordinates.
    virtual void addPlatformView(const std::shared_ptr<NSView>& view) = 0;
    virtual void removePlatformView(NSView& view) = 0;
    virtual void placePlatformView(NSView& view, const CGRect& frame, const CGRect& visible) = 0;
    // Gives a desktop view the keyboard focus.
    virtual void focusPlatformView(NSView& view) = 0;
    // A popover with `content` next to `anchor` (root coordinates); `dismissed` is called when
    // the person closes it. Returns a token that closes it when destroyed; null when the host
    // shows no popovers.
    virtual std::shared_ptr<void> presentPopover(const CGRect& anchor, Edge::Value arrowEdge, View content,
                                                 std::function<void()> dismissed) {
        (void)anchor, (void)arrowEdge, (void)content, (void)dismissed;
        return nullptr;
    }
    // The colour scheme the tree prefers changed (preferredColorScheme); nullopt: the system's.
    virtual void preferredColorSchemeChanged(std::optional<ColorScheme>) {}
    // Something under the pointer changed its cursor or tooltip; hosts may refresh them.
    virtual void pressedStateChanged() {}
};

// A live tree of views: the elements behind a root view, their state, their layout and what
// they draw. One pass: evaluate what changed (bodies whose state, observed objects or
// environment changed, top-down), lay out the whole tree at a size, then run the pass's
// callbacks (onAppear, onChange, preference changes, alerts); a callback that changes state
// makes another round before the pass ends. Main thread only.
class ViewGraph {
public:
    using Clock = std::function<double()>;

    // Text is measured with `measurer`, or with the installed rendering backend's.
    explicit ViewGraph(View root, std::shared_ptr<TextMeasurer> measurer = nullptr);
    ~ViewGraph();
    ViewGraph(const ViewGraph&) = delete;
    ViewGraph& operator=(const ViewGraph&) = delete;

    void setRootView(View root);
    const View& rootView() const { return root_; }
    void setHost(ViewGraphHost* host) { host_ = host; }
    ViewGraphHost* host() const { return host_; }
    // The environment the root starts from (colour scheme, display scale, ...).
    void setEnvironment(const EnvironmentValues& environment);
    const EnvironmentValues& environment() const;
    // Seconds on a steady clock; animations and spinners run by it (tests step it).
    void setClock(Clock clock) { clock_ = std::move(clock); }
    double now() const;
    TextMeasurer& measurer() const { return *measurer_; }

    // Whether something changed since the last pass.
    bool needsPass() const;
    // The root's size for a proposal (evaluating what changed first).
    CGSize sizeThatFits(ProposedViewSize proposal);
    // One pass at `size`: the root is proposed the size and centred in it.
    void layout(CGSize size);
    CGSize size() const { return size_; }
    // What the tree draws now, at the clock's time.
    DisplayList displayList();
    // Whether animations or spinners are running, so the host draws again.
    bool isAnimating() const;

    // Frames of the views named with accessibilityIdentifier() (root coordinates, as laid
    // out, before offsets and animations); nullopt for a name no view has.
    std::optional<CGRect> frame(const std::string& accessibilityIdentifier) const;
    std::vector<CGRect> frames(const std::string& accessibilityIdentifier) const;

    // Pointer and keys, in root coordinates (points, top-left origin). A press and its
    // release on the same button press it; a tap gesture fires on release.
    bool mouseDown(CGPoint point, int clickCount = 1);
    void mouseDragged(CGPoint point);
    void mouseUp(CGPoint point);
    // The pointer moved (nullopt: it left the view).
    void mouseMoved(std::optional<CGPoint> point);
    // Scrolls the innermost scroll view under the point that can move; true when one moved.
    bool scrollWheel(CGPoint point, CGFloat deltaX, CGFloat deltaY);
    // Return, Escape and key equivalents press the buttons that carry them; the arrows, Page
    // Up and Down, Home and End scroll the outermost vertical scroll view.
    bool keyDown(const NSEvent& event);
    // The tooltip at a point.
    std::optional<std::string> helpText(CGPoint point);
    // The desktop's focus moved to `view` (null: to none of this tree's views).
    void platformFocusChanged(NSView* view);

    // Internal: for elements and the framework's nodes.
    void invalidate(detail::Element& element);
    void elementRemoved(std::unique_ptr<detail::Element> element, bool animated);
    void queueAfterPass(std::function<void()> action);
    bool isPressed(const detail::Element& element) const;
    bool isHovered(const detail::Element& element) const;
    std::uint64_t passNumber() const { return pass_; }
    void noteInserted(detail::Element& element);
    NSView* focusedPlatformView() const { return focusedView_; }

private:
    void requestPass();
    bool scrollByKey(const NSEvent& event);
    void evaluate();
    void afterLayout(detail::Element& element, std::optional<Animation> animation, bool parentInserted);
    void runCallbacks();
    void retire(detail::Element& element);
    void pruneLeaving(detail::Element& element, double now);
    void ensureHitEntries();
    // The topmost element drawn under the point, or null.
    detail::Element* surfaceAt(CGPoint point);
    detail::Element* pressTargetAt(CGPoint point, int clickCount);
    std::optional<Animation> animationAbove(const detail::Element& element) const;

    View root_;
    std::shared_ptr<TextMeasurer> measurer_;
    ViewGraphHost* host_ = nullptr;
    std::shared_ptr<const EnvironmentValues> environment_;
    Clock clock_;
    std::unique_ptr<detail::Element> rootElement_;
    std::vector<std::weak_ptr<detail::ElementHandle>> dirty_;
    bool rootDirty_ = true;
    bool passRequested_ = false;
    std::optional<Animation> passAnimation_;
    std::vector<std::function<void()>> callbacks_;
    std::vector<std::unique_ptr<detail::Element>> graveyard_;
    CGSize size_{};
    std::uint64_t pass_ = 1;
    std::vector<detail::HitEntry> hitEntries_;
    bool hitEntriesValid_ = false;
    std::weak_ptr<detail::ElementHandle> pressed_;
    bool pressInside_ = false;
    int pressClicks_ = 1;
    bool animating_ = false;
    std::vector<std::weak_ptr<detail::ElementHandle>> hovered_;
    // Dragging a scroll indicator's thumb: the scroll view and where the drag began.
    std::weak_ptr<detail::ElementHandle> thumbDrag_;
    CGFloat thumbDragStart_ = 0;
    CGPoint thumbDragOffset_{};
    NSView* focusedView_ = nullptr;
    std::optional<ColorScheme> preferredScheme_;
    bool tearingDown_ = false;

    friend class detail::DrawContext;
};

}  // namespace sys
