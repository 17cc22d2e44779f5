/*
 * Owns the live element tree built from a root View and drives it through passes: evaluate updates
 * dirty elements top-down, layout measures and places the root, afterLayout starts frame and
 * transition animations, and displayList draws and records hit entries. Elements are kept across
 * passes by weak handles, so event code checks alive() first. Removed elements are retired and
 * wait in the graveyard, or in their parent's leaving list while a removal transition runs. Mouse,
 * scroll, key, hover and focus events use the hit entries or walk the tree.
 */
#include "System/UI/ViewGraph.h"

#include <algorithm>
#include <chrono>

#include "System/UI/EnvironmentValues.h"
#include "System/UI/ViewRenderingBackend.h"
#include "System/UI/detail/DrawContext.h"
#include "System/UI/detail/LayoutContext.h"
#include "System/UI/detail/Nodes.h"

namespace sys {

using detail::Element;

namespace {

// Half-open on the right and bottom: a 10×10 rect at the origin contains (9.9, 0) but not (10, 0).
bool contains(const CGRect& rect, CGPoint point) {
    return point.x >= rect.origin.x && point.y >= rect.origin.y && point.x < rect.origin.x + rect.size.width &&
           point.y < rect.origin.y + rect.size.height;
}

// The steady clock never jumps with wall-clock changes; only differences between these values are
// used, for animation progress.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// retire() clears the handle's element, so a handle that still locks can yield nullptr for a
// retired element.
Element* alive(const std::weak_ptr<detail::ElementHandle>& handle) {
    auto strong = handle.lock();
    return strong ? strong->element : nullptr;
}

// An element with no TransitionNode falls back to an opacity transition.
AnyTransition transitionOf(const Element& element) {
    if (auto* node = dynamic_cast<const detail::TransitionNode*>(element.node.get())) return node->transition;
    return AnyTransition::opacity();
}

// True if the element or any ancestor passes the pointer, so one pass-through node hides its whole
// subtree from hit testing.
bool passesPointer(const Element* element) {
    for (; element; element = element->parent) {
        if (element->node->passesPointer()) return true;
    }
    return false;
}

template <class F>
void walk(Element& element, F visit) {
    visit(element);
    for (auto& child : element.children) walk(*child, visit);
}

// The button a keyboard shortcut modifier wraps.
Element* buttonBelow(Element& element) {
    // The search goes down only through modifier content; any other kind of node on the way ends
    // it with nullptr.
    if (dynamic_cast<const detail::ButtonNode*>(element.node.get())) return &element;
    if (!dynamic_cast<const detail::ModifierNode*>(element.node.get())) return nullptr;
    Element* child = element.content();
    return child ? buttonBelow(*child) : nullptr;
}

}  // namespace

// Without a measurer, the current rendering backend's measurer is used; the clock is the steady
// one.
ViewGraph::ViewGraph(View root, std::shared_ptr<TextMeasurer> measurer)
    : root_(std::move(root)),
      measurer_(measurer ? std::move(measurer) : ViewRenderingBackend::current()->textMeasurer()),
      environment_(std::make_shared<EnvironmentValues>()),
      clock_(steadySeconds) {}

ViewGraph::~ViewGraph() {
    // Set first so invalidate and requestPass do nothing during teardown and elementRemoved starts
    // no leaving transition.
    tearingDown_ = true;
    if (rootElement_) {
        // The tree leaves: its onDisappear actions run while its state still exists.
        retire(*rootElement_);
        graveyard_.push_back(std::move(rootElement_));
    }
    // While tearing down, runCallbacks keeps looping, so callbacks queued by other callbacks also
    // run before the graveyard is cleared.
    runCallbacks();
    graveyard_.clear();
}

void ViewGraph::setRootView(View root) {
    // The new root is only recorded here; evaluate applies it on the next pass.
    root_ = std::move(root);
    rootDirty_ = true;
    requestPass();
}

void ViewGraph::setEnvironment(const EnvironmentValues& environment) {
    // An equal environment is ignored, which avoids updating the whole tree from the root.
    if (*environment_ == environment) return;
    environment_ = std::make_shared<EnvironmentValues>(environment);
    rootDirty_ = true;
    requestPass();
}

const EnvironmentValues& ViewGraph::environment() const { return *environment_; }

double ViewGraph::now() const { return clock_(); }

// A pass is due when there is no tree yet, the root changed, elements were invalidated, or a pass
// was asked for.
bool ViewGraph::needsPass() const { return !rootElement_ || rootDirty_ || !dirty_.empty() || passRequested_; }

void ViewGraph::requestPass() {
    // The host is told once per request; layout clears the flag, and so does its final re-request.
    if (passRequested_ || tearingDown_) return;
    passRequested_ = true;
    if (host_) host_->graphNeedsPass();
}

void ViewGraph::invalidate(Element& element) {
    if (tearingDown_) return;
    // needsUpdate keeps an element from entering dirty_ twice between passes.
    if (!element.needsUpdate) {
        element.needsUpdate = true;
        dirty_.push_back(element.handle);
    }
    // The animation of the current transaction is kept for the whole next pass; a later animated
    // invalidation replaces it.
    if (auto animation = Transaction::current().animation) passAnimation_ = animation;
    hitEntriesValid_ = false;
    requestPass();
}

void ViewGraph::noteInserted(Element& element) { element.inserted = true; }

void ViewGraph::queueAfterPass(std::function<void()> action) { callbacks_.push_back(std::move(action)); }

// The nearest ancestor AnimationNode with an effective animation wins over the pass animation.
std::optional<Animation> ViewGraph::animationAbove(const Element& element) const {
    for (const Element* e = element.parent; e; e = e->parent) {
        if (auto* node = dynamic_cast<const detail::AnimationNode*>(e->node.get())) {
            if (auto effective = node->effectiveAnimation(*e)) return *effective;
        }
    }
    return passAnimation_;
}

// Passes ----------------------------------------------------------------------------------

void ViewGraph::evaluate() {
    // Updates in this pass see passAnimation_ as the current animation unless a nearer scope
    // replaces it.
    detail::AnimationScope scope(passAnimation_);
    // When the root's node type changes, the old tree is removed without a transition and rebuilt
    // from scratch below.
    if (rootElement_ && rootDirty_ && rootElement_->node->typeKey() != root_.node()->typeKey()) {
        elementRemoved(std::move(rootElement_), false);
    }
    if (!rootElement_) {
        rootElement_ = std::make_unique<Element>(*this, nullptr, root_.node(), environment_);
        rootElement_->node->update(*rootElement_);
    } else if (rootDirty_) {
        // Forced so updateElement does not skip the root as unchanged.
        rootElement_->needsUpdate = true;
        detail::updateElement(*rootElement_, root_, environment_);
    }
    rootDirty_ = false;
    // What changed, top-down: an element updated through its parent is not updated again.
    std::vector<Element*> changed;
    for (const auto& handle : dirty_) {
        if (Element* element = alive(handle); element && element->needsUpdate) changed.push_back(element);
    }
    dirty_.clear();
    // Shallowest first, stable so that elements at the same depth keep the order in which they
    // were invalidated.
    std::stable_sort(changed.begin(), changed.end(), [](Element* a, Element* b) { return a->depth < b->depth; });
    for (Element* element : changed) {
        // Skips elements retired by an earlier update in this loop, whose handle is now cleared,
        // or already updated through an ancestor.
        if (!element->handle->element || !element->needsUpdate) continue;
        detail::AnimationScope animation(animationAbove(*element));
        element->needsUpdate = false;
        // The measurement cache is emptied so the next layout does not reuse sizes from before the
        // update.
        element->cache.clear();
        element->cachePass = 0;
        element->node->update(*element);
    }
}

CGSize ViewGraph::sizeThatFits(ProposedViewSize proposal) {
    if (needsPass()) evaluate();
    // Each call takes a new pass number and measures with no extra context value.
    detail::LayoutContext context{*measurer_, ++pass_, std::nullopt};
    return detail::measure(*rootElement_, proposal, context);
}

void ViewGraph::layout(CGSize size) {
    // Callbacks that change state make another round before the frame is shown.
    for (int round = 0; round < 4; ++round) {
        passRequested_ = false;
        ++pass_;
        evaluate();
        detail::LayoutContext context{*measurer_, pass_, std::nullopt};
        auto proposal = ProposedViewSize::exactly(size);
        CGSize chosen = detail::measure(*rootElement_, proposal, context);
        // The root is centred in the window at its chosen size: 200×100 inside 400×300 is placed
        // at (100, 100).
        detail::place(*rootElement_, CGRect{Alignment::center().place(chosen, CGRect{{0, 0}, size}), chosen}, proposal, context);
        size_ = size;
        afterLayout(*rootElement_, passAnimation_, false);
        if (host_) {
            std::optional<ColorScheme> preferred;
            // The first preference found wins, and the host hears only when it differs from the
            // last one sent.
            detail::collectPreferences(*rootElement_, detail::typeKeyOf<detail::PreferredColorSchemeKey>(),
                                       [&](const void* value) {
                                           if (!preferred) preferred = *static_cast<const std::optional<ColorScheme>*>(value);
                                       });
            if (preferred != preferredScheme_) {
                preferredScheme_ = preferred;
                host_->preferredColorSchemeChanged(preferred);
            }
        }
        // Frames may have moved, so the hit entries are rebuilt at the next query.
        hitEntriesValid_ = false;
        runCallbacks();
        graveyard_.clear();
        if (!needsPass()) break;
    }
    // The pass animation lasts through all rounds and is dropped only afterwards.
    passAnimation_.reset();
    if (needsPass()) {
        // Cleared first because requestPass returns early while the flag is set, and the host
        // would not be told.
        passRequested_ = false;
        requestPass();
    }
}

void ViewGraph::afterLayout(Element& element, std::optional<Animation> animation, bool parentInserted) {
    if (auto* node = dynamic_cast<const detail::AnimationNode*>(element.node.get())) {
        // An AnimationNode on the way down replaces the inherited animation for its subtree.
        if (auto effective = node->effectiveAnimation(element)) animation = *effective;
    }
    const double time = now();
    const bool inserted = element.inserted;
    if (inserted) {
        element.inserted = false;
        // The root of a subtree inserted under an animation comes in by its transition.
        if (!parentInserted && animation && element.parent) {
            AnyTransition transition = transitionOf(element);
            if (!transition.isIdentity()) {
                element.transition = Element::TransitionRun{transition, true, time, *animation, element.parent->frame};
            }
        }
    } else if (element.lastFrame && *element.lastFrame != element.frame && animation) {
        // An interrupted frame animation restarts from where it is now. For example, moving x from
        // 0 to 100 at progress 0.5 starts the new animation from x = 50.
        CGRect from = *element.lastFrame;
        if (element.frameAnimation) {
            double p = element.frameAnimation->animation.progress(time - element.frameAnimation->start);
            const CGRect& a = element.frameAnimation->from;
            from = CGRect{{a.origin.x + (from.origin.x - a.origin.x) * p, a.origin.y + (from.origin.y - a.origin.y) * p},
                          {a.size.width + (from.size.width - a.size.width) * p,
                           a.size.height + (from.size.height - a.size.height) * p}};
        }
        element.frameAnimation = Element::FrameAnimation{from, time, *animation};
    }
    // Recorded every pass, so the next pass compares against this frame.
    element.lastFrame = element.frame;
    element.node->afterLayout(element);
    for (auto& child : element.children) afterLayout(*child, animation, inserted);
    // Leaving children are pruned after the live children have been handled.
    pruneLeaving(element, time);
}

void ViewGraph::pruneLeaving(Element& element, double time) {
    auto& leaving = element.leaving;
    for (auto it = leaving.begin(); it != leaving.end();) {
        const auto& run = (*it)->transition;
        // Leaving elements with no run, or whose animation has finished, move to the graveyard and
        // are destroyed when it is cleared.
        if (!run || run->animation.isFinished(time - run->start)) {
            graveyard_.push_back(std::move(*it));
            it = leaving.erase(it);
        } else {
            ++it;
        }
    }
}

void ViewGraph::runCallbacks() {
    while (!callbacks_.empty()) {
        // The list is moved out first so callbacks can queue new ones; outside teardown the new
        // ones wait for the next pass.
        auto callbacks = std::move(callbacks_);
        callbacks_.clear();
        for (auto& callback : callbacks) callback();
        if (tearingDown_) continue;
        break;
    }
}

void ViewGraph::retire(Element& element) {
    // State retires before the children, and the handle is cleared last, so alive() returns
    // nullptr for the whole retired subtree.
    if (element.state) element.state->retire(element);
    for (auto& child : element.children) retire(*child);
    for (auto& child : element.leaving) retire(*child);
    element.handle->element = nullptr;
}

void ViewGraph::elementRemoved(std::unique_ptr<Element> element, bool animated) {
    retire(*element);
    hitEntriesValid_ = false;
    // An animated removal needs a parent, a current animation and a non-identity transition; the
    // element is already retired but stays drawable in its parent's leaving list.
    if (animated && !tearingDown_ && element->parent) {
        AnyTransition transition = transitionOf(*element);
        if (auto animation = detail::currentAnimation(); animation && !transition.isIdentity()) {
            element->transition = Element::TransitionRun{transition, false, now(), *animation, element->parent->frame};
            // Any running frame animation stops so the transition alone moves the leaving element.
            element->frameAnimation.reset();
            element->parent->leaving.push_back(std::move(element));
            return;
        }
    }
    graveyard_.push_back(std::move(element));
}

// Drawing ---------------------------------------------------------------------------------

DisplayList ViewGraph::displayList() {
    DisplayList list;
    list.size = size_;
    // With no tree yet the list is empty but already carries the current size.
    if (!rootElement_) return list;
    hitEntries_.clear();
    detail::DrawContext context(*this, list, &hitEntries_, now());
    context.drawElement(*rootElement_);
    // The entries now match what was just drawn.
    hitEntriesValid_ = true;
    list.animating = context.animating;
    animating_ = context.animating;
    return list;
}

bool ViewGraph::isAnimating() const { return animating_; }

void ViewGraph::ensureHitEntries() {
    // Draws a display list only to rebuild the hit entries; the list itself is thrown away.
    if (hitEntriesValid_ || !rootElement_) return;
    displayList();
}

// Inspection ------------------------------------------------------------------------------

std::vector<CGRect> ViewGraph::frames(const std::string& accessibilityIdentifier) const {
    std::vector<CGRect> found;
    if (!rootElement_) return found;
    walk(*rootElement_, [&](Element& element) {
        auto* identifier = element.node->accessibilityIdentifier();
        // Matches come in pre-order, so frame() below returns the outermost match.
        if (identifier && *identifier == accessibilityIdentifier) found.push_back(element.frame);
    });
    return found;
}

std::optional<CGRect> ViewGraph::frame(const std::string& accessibilityIdentifier) const {
    auto found = frames(accessibilityIdentifier);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// Events ----------------------------------------------------------------------------------

Element* ViewGraph::surfaceAt(CGPoint point) {
    ensureHitEntries();
    // Entries are tried from the last recorded back, so later-drawn elements come first.
    for (auto it = hitEntries_.rbegin(); it != hitEntries_.rend(); ++it) {
        Element* element = alive(it->handle);
        if (!element || !it->contains(point)) continue;
        // A surface that passes the pointer is skipped, and the search continues to elements below
        // it.
        if (!element->node->isHitSurface() || passesPointer(element)) continue;
        return element;
    }
    return nullptr;
}

Element* ViewGraph::pressTargetAt(CGPoint point, int) {
    // Climbs from the surface to the first ancestor that accepts a press; the click count is not
    // used in the choice.
    for (Element* element = surfaceAt(point); element; element = element->parent) {
        if (element->node->acceptsPress(*element)) return element;
    }
    return nullptr;
}

// A press dragged outside its target does not count as pressed.
bool ViewGraph::isPressed(const Element& element) const { return pressInside_ && alive(pressed_) == &element; }

bool ViewGraph::mouseDown(CGPoint point, int clickCount) {
    ensureHitEntries();
    // The scroll indicator's thumb is dragged.
    for (auto it = hitEntries_.rbegin(); it != hitEntries_.rend(); ++it) {
        Element* element = alive(it->handle);
        auto* scroll = element ? dynamic_cast<const detail::ScrollViewNode*>(element->node.get()) : nullptr;
        if (!scroll) continue;
        auto thumb = scroll->thumbRect(*element);
        if (thumb && contains(*thumb, point)) {
            thumbDrag_ = element->handle;
            // The pointer's offset inside the thumb is kept so the thumb does not jump under the
            // pointer while dragging.
            thumbDragStart_ = point.y - thumb->origin.y;
            return true;
        }
    }
    Element* target = pressTargetAt(point, clickCount);
    if (!target) return false;
    pressed_ = target->handle;
    pressInside_ = true;
    // The click count is kept for the later target checks and for performPress on release.
    pressClicks_ = clickCount;
    if (host_) host_->pressedStateChanged();
    return true;
}

void ViewGraph::mouseDragged(CGPoint point) {
    if (Element* scroll = alive(thumbDrag_)) {
        static_cast<const detail::ScrollViewNode&>(*scroll->node).dragThumb(*scroll, point.y - thumbDragStart_);
        return;
    }
    Element* pressed = alive(pressed_);
    if (!pressed) return;
    // Dragging off the target unpresses it without ending the press, and dragging back re-presses
    // it; the host hears only about changes.
    bool inside = pressTargetAt(point, pressClicks_) == pressed;
    if (inside != pressInside_) {
        pressInside_ = inside;
        if (host_) host_->pressedStateChanged();
    }
}

void ViewGraph::mouseUp(CGPoint point) {
    if (alive(thumbDrag_)) {
        thumbDrag_.reset();
        return;
    }
    Element* pressed = alive(pressed_);
    // Cleared before the action runs, so the action sees no pressed element.
    pressed_.reset();
    pressInside_ = false;
    if (!pressed) return;
    if (host_) host_->pressedStateChanged();
    // The press fires only when the release lands on the same target that took the mouse-down.
    if (pressTargetAt(point, pressClicks_) == pressed) pressed->node->performPress(*pressed, pressClicks_);
}

void ViewGraph::mouseMoved(std::optional<CGPoint> point) {
    ensureHitEntries();
    // An element can own several hit entries, so elements are collected once each.
    std::vector<Element*> now;
    if (point) {
        for (const auto& entry : hitEntries_) {
            Element* element = alive(entry.handle);
            if (element && element->node->tracksHover() && entry.contains(*point) &&
                std::find(now.begin(), now.end(), element) == now.end()) {
                now.push_back(element);
            }
        }
    }
    std::vector<Element*> before;
    for (const auto& handle : hovered_) {
        if (Element* element = alive(handle)) before.push_back(element);
    }
    hovered_.clear();
    for (Element* element : now) hovered_.push_back(element->handle);
    // Exits are reported before entries, so an element that is both left and entered is never
    // hovered twice.
    for (Element* element : before) {
        if (std::find(now.begin(), now.end(), element) == now.end()) element->node->hoverChanged(*element, false);
    }
    for (Element* element : now) {
        if (std::find(before.begin(), before.end(), element) == before.end()) element->node->hoverChanged(*element, true);
    }
}

bool ViewGraph::isHovered(const Element& element) const {
    return std::any_of(hovered_.begin(), hovered_.end(), [&](const auto& handle) { return alive(handle) == &element; });
}

bool ViewGraph::scrollWheel(CGPoint point, CGFloat deltaX, CGFloat deltaY) {
    ensureHitEntries();
    Element* start = nullptr;
    // The first entry under the point, from the end, is the start, and the search then climbs to
    // the first ancestor that scrolls.
    for (auto it = hitEntries_.rbegin(); it != hitEntries_.rend() && !start; ++it) {
        Element* element = alive(it->handle);
        if (element && it->contains(point)) start = element;
    }
    for (Element* element = start; element; element = element->parent) {
        if (element->node->scrollBy(*element, deltaX, deltaY)) return true;
    }
    return false;
}

bool ViewGraph::keyDown(const NSEvent& event) {
    if (!rootElement_) return false;
    Element* target = nullptr;
    // The first match in pre-order wins, but only if a button below it accepts the press.
    walk(*rootElement_, [&](Element& element) {
        if (target) return;
        auto shortcut = element.node->keyboardShortcut();
        if (!shortcut || !shortcut->matches(event)) return;
        Element* button = buttonBelow(element);
        if (button && button->node->acceptsPress(*button)) target = button;
    });
    if (target) {
        target->node->performPress(*target, 1);
        return true;
    }
    // Keys that match no shortcut may still scroll.
    return scrollByKey(event);
}

bool ViewGraph::scrollByKey(const NSEvent& event) {
    using Code = NSEvent::KeyCode;
    constexpr std::uint64_t modifiers = NSEvent::ModifierFlags::shift | NSEvent::ModifierFlags::control |
                                        NSEvent::ModifierFlags::option | NSEvent::ModifierFlags::command;
    // Any of shift, control, option or command held means no scrolling.
    if (event.modifierFlags & modifiers) return false;
    // The outermost vertical scroll view answers the keys that scroll a page.
    Element* scroll = nullptr;
    walk(*rootElement_, [&](Element& element) {
        auto* node = dynamic_cast<const detail::ScrollViewNode*>(element.node.get());
        if (!scroll && node && node->vertical) scroll = &element;
    });
    if (!scroll) return false;
    constexpr CGFloat line = 40;
    // A page is the height less one line, at least one line: a 400-point view pages by 360, a
    // 30-point view by 40.
    const CGFloat page = std::max<CGFloat>(line, scroll->frame.size.height - line);
    CGFloat delta = 0;
    switch (event.keyCode) {
    case Code::downArrow: delta = line; break;
    case Code::upArrow: delta = -line; break;
    case Code::pageDown: delta = page; break;
    case Code::pageUp: delta = -page; break;
    // Home and End use a delta far larger than any content height to reach the start or the end.
    case Code::end: delta = 1e9; break;
    case Code::home: delta = -1e9; break;
    default: return false;
    }
    return scroll->node->scrollBy(*scroll, 0, delta);
}

std::optional<std::string> ViewGraph::helpText(CGPoint point) {
    ensureHitEntries();
    // Only the chain above the topmost entry under the point is searched; if it has no help,
    // nullopt is returned even when an element below has some.
    for (auto it = hitEntries_.rbegin(); it != hitEntries_.rend(); ++it) {
        Element* element = alive(it->handle);
        if (!element || !it->contains(point)) continue;
        for (Element* e = element; e; e = e->parent) {
            if (auto text = e->node->helpText()) return text;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void ViewGraph::platformFocusChanged(NSView* view) {
    focusedView_ = view;
    if (!rootElement_) return;
    // Changes are gathered first so setting bindings does not happen during the walk.
    std::vector<std::pair<std::shared_ptr<Binding<bool>>, bool>> changes;
    walk(*rootElement_, [&](Element& element) {
        auto* focused = dynamic_cast<const detail::FocusedNode*>(element.node.get());
        if (!focused || !focused->isFocused) return;
        NSView* target = detail::FocusedNode::focusTarget(element);
        // FocusedNodes without a desktop view to focus are left as they are.
        if (!target) return;
        bool has = target == view;
        if (focused->isFocused->get() != has) changes.emplace_back(focused->isFocused, has);
    });
    // Losing first, then gaining, so a shared focus value ends on the view that has it.
    for (auto& [binding, value] : changes) {
        if (!value) binding->set(false);
    }
    for (auto& [binding, value] : changes) {
        if (value) binding->set(true);
    }
}

}  // namespace sys
