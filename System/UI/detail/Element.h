#pragma once

// Internal to System/UI.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "System/Graphics/Geometry.h"
#include "System/UI/Animation.h"
#include "System/UI/AnyTransition.h"
#include "System/UI/ProposedViewSize.h"
#include "System/UI/detail/ViewNode.h"

namespace sys {
class ViewGraph;
class View;
struct EnvironmentValues;
}  // namespace sys

namespace sys::detail {

using EnvironmentPtr = std::shared_ptr<const EnvironmentValues>;

class Element;

// What a kind of view keeps at its place between updates.
struct ElementState {
    virtual ~ElementState() = default;
    // The view left the tree: what it showed through the host goes, its callbacks are queued.
    virtual void retire(Element& element) { (void)element; }
};

// A weak way back to an element from state storage and subscriptions; cleared when the
// element goes.
struct ElementHandle {
    Element* element = nullptr;
};

// A view's place in the live tree: its latest description, its environment, its children,
// what it keeps between updates (state), and its last layout.
class Element {
public:
    Element(ViewGraph& graph, Element* parent, std::shared_ptr<const ViewNode> node, EnvironmentPtr environment);
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    ViewGraph& graph;
    Element* parent;
    std::shared_ptr<const ViewNode> node;
    EnvironmentPtr environment;
    std::vector<std::unique_ptr<Element>> children;
    // Removed under an animation: drawn, not laid out, until their transition has run.
    std::vector<std::unique_ptr<Element>> leaving;
    std::unique_ptr<ElementState> state;
    std::shared_ptr<ElementHandle> handle;
    // The id ForEach gave it.
    ViewID key;
    int depth;
    bool needsUpdate = false;

    // Layout: the frame in root coordinates (points, top-left origin) and the proposal it was
    // chosen for.
    CGRect frame{};
    ProposedViewSize proposal;
    struct CacheEntry {
        ProposedViewSize proposal;
        CGSize size;
    };
    std::vector<CacheEntry> cache;
    std::uint64_t cachePass = 0;

    // Animation: the frame drawn before the latest layout, a running move, the transition
    // that brings the view in or takes it out.
    std::optional<CGRect> lastFrame;
    struct FrameAnimation {
        CGRect from;
        double start = 0;
        Animation animation;
    };
    std::optional<FrameAnimation> frameAnimation;
    struct TransitionRun {
        AnyTransition transition;
        bool inserting = true;
        double start = 0;
        Animation animation;
        CGRect container;
    };
    std::optional<TransitionRun> transition;
    // Made during the current update, so not laid out before.
    bool inserted = true;

    template <class S>
    S& stateAs() {
        if (!state) state = std::make_unique<S>();
        return static_cast<S&>(*state);
    }
    Element* content() const { return children.empty() ? nullptr : children.front().get(); }
    const EnvironmentValues& env() const { return *environment; }
};

// The animation that applies to the changes of the update under way (the transaction's, or
// the one an animation() modifier above gives).
std::optional<Animation> currentAnimation();
// Sets it for a subtree while it lives.
class AnimationScope {
public:
    explicit AnimationScope(std::optional<Animation> animation);
    ~AnimationScope();

private:
    std::optional<Animation> saved_;
};
// Runs `action` after the current pass (the graph's callbacks).
void queueAfterPass(Element& element, std::function<void()> action);
// The number of the graph's current pass.
std::uint64_t passOf(const Element& element);

// Makes the element's children the given views: matched with the old ones by position,
// kind and explicit id; a match is updated, the rest made new or removed.
void updateChildren(Element& element, const std::vector<View>& views);
void updateChildren(Element& element, const std::vector<View>& views, const EnvironmentPtr& environment);
void updateChild(Element& element, const View& view, const EnvironmentPtr& environment);
// Children matched by id wherever they stand (ForEach).
void updateKeyedChildren(Element& element, const std::vector<std::pair<ViewID, View>>& views);
// Brings one element up to a new description.
void updateElement(Element& element, const View& view, const EnvironmentPtr& environment);

// The elements a stack or a z-stack lays out: children, with those of Group and ForEach in
// their place, and no EmptyView.
void layoutChildren(Element& element, std::vector<Element*>& out);

}  // namespace sys::detail
