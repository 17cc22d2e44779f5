#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "System/AppKit/NSEvent.h"
#include "System/AppKit/NSView.h"
#include "System/UI/DisplayList.h"
#include "System/UI/View.h"
#include "System/UI/ViewGraph.h"

namespace sys {

class NSImage;

// A desktop view that shows a declarative root view: it keeps the view graph, runs a pass
// (evaluate, lay out, draw) at the next turn of the main loop after a change (changes within
// one turn make one pass), and lays the root out at its own size, centred. As a window's
// content view it keeps the window's content size within what the root accepts, takes the
// keys no other view takes (Return presses the default button) and shows the root's text
// fields as desktop text fields placed by the layout.
//
// The desktop peer (System/UI/Qt) draws displayList(), hands in pointer events in the view's
// coordinates (points, top-left origin) and is told to draw again through the display
// handler. Without a peer the view works the same, undrawn.
class NSHostingView : public NSView, public ViewGraphHost {
public:
    explicit NSHostingView(View rootView);
    ~NSHostingView() override;

    const char* className() const override { return "NSHostingView"; }
    bool isKindOfClass(std::string_view name) const override;
    bool acceptsFirstResponder() const override { return true; }

    void setRootView(View rootView);
    const View& rootView() const { return graph_->rootView(); }
    ViewGraph& graph() { return *graph_; }

    // The root view's ideal size, and the smallest and largest sizes it takes.
    NSSize fittingSize();
    NSSize minimumSize();
    NSSize maximumSize();

    // Runs the pending pass now.
    void layoutSubtreeIfNeeded();
    // Whether a pass waits for the next turn of the main loop.
    bool hasPendingPass() const { return passScheduled_ || graph_->needsPass(); }
    // What the view draws now: the window's background (in a window), then the root view.
    DisplayList displayList();
    // The view drawn into an image, at `scale` pixels per point (the screen's when 0); null
    // when the installed rendering backend draws nothing (headless).
    std::shared_ptr<NSImage> bitmapImage(CGFloat scale = 0);
    // The colour scheme the root is shown in.
    ColorScheme colorScheme() const;

    // For the desktop peer: it shows the view, so the tree may keep desktop leaves (selectable
    // texts) beside the text fields. Off, as without a peer, texts are drawings alone.
    void setShownByDesktop(bool shown);
    // For the desktop peer: whether this view still exists (its peer may outlive it briefly).
    std::weak_ptr<bool> lifetime() const { return alive_; }
    void setDisplayHandler(std::function<void()> handler) { display_ = std::move(handler); }
    using PopoverHandler = std::function<std::shared_ptr<void>(const CGRect&, Edge::Value, View, std::function<void()>)>;
    void setPopoverHandler(PopoverHandler handler) { popover_ = std::move(handler); }
    // The part of a desktop view of the tree that is not clipped away (root coordinates).
    std::optional<CGRect> visibleRect(const NSView& view) const;

    void keyDown(const NSEvent& event) override;

    // ViewGraphHost.
    void graphNeedsPass() override;
    NSWindow* graphWindow() const override { return window(); }
    void addPlatformView(const std::shared_ptr<NSView>& view) override;
    void removePlatformView(NSView& view) override;
    void placePlatformView(NSView& view, const CGRect& frame, const CGRect& visible) override;
    void focusPlatformView(NSView& view) override;
    std::shared_ptr<void> presentPopover(const CGRect& anchor, Edge::Value arrowEdge, View content,
                                         std::function<void()> dismissed) override;
    void preferredColorSchemeChanged(std::optional<ColorScheme> scheme) override;
    void pressedStateChanged() override { setNeedsDisplay(); }

protected:
    void frameDidChange() override;
    void viewDidMoveToWindow() override;

private:
    void runPass();
    void setNeedsDisplay();
    void fitWindow();
    EnvironmentValues rootEnvironment() const;

    std::unique_ptr<ViewGraph> graph_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool passScheduled_ = false;
    std::function<void()> display_;
    PopoverHandler popover_;
    std::optional<ColorScheme> preferredScheme_;
    bool shownByDesktop_ = false;
    std::map<const NSView*, CGRect> visible_;
};

}  // namespace sys
