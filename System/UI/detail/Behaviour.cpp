// What each kind of view does at an update, after layout and under the pointer.

#include <algorithm>
#include <cmath>

#include "System/AppKit/NSAlert.h"
#include "System/AppKit/NSWindow.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/UI/PlatformSelectableText.h"
#include "System/UI/PlatformTextField.h"
#include "System/UI/ViewGraph.h"
#include "System/UI/detail/AnimatedValues.h"
#include "System/UI/detail/ModifierKeys.h"
#include "System/UI/detail/Nodes.h"

namespace sys::detail {

namespace {

// Empty tag types used only to give vertical and horizontal stacks distinct typeKey() values.
struct VStackKey {};
struct HStackKey {};

// The elements of a button's modifiers, from the button outwards.
template <class F>
void forEachModifierAbove(const Element& element, F visit) {
    // Walks up through parents while each is a ModifierNode; it stops at the first other kind of
    // node, or when visit returns true, and never visits the starting element.
    for (const Element* e = element.parent; e && dynamic_cast<const ModifierNode*>(e->node.get()); e = e->parent) {
        if (visit(*e)) return;
    }
}

}  // namespace

// Text ------------------------------------------------------------------------------------

Font::Resolved TextNode::resolvedFont(const EnvironmentValues& environment) const {
    // Precedence: the text's own font, then the environment's, then body; a weight set on the text
    // replaces the resolved one, and italic can only be turned on here, never off.
    Font::Resolved resolved = font.value_or(environment.font.value_or(Font::body())).resolve();
    if (weight) resolved.weight = *weight;
    if (italic) resolved.italic = true;
    return resolved;
}

// Containers ------------------------------------------------------------------------------

const void* StackNode::typeKey() const {
    return axis == Axis::vertical ? typeKeyOf<VStackKey>() : typeKeyOf<HStackKey>();
}

void StackNode::update(Element& element) const { updateChildren(element, views); }

void ZStackNode::update(Element& element) const { updateChildren(element, views); }

void ForEachNode::update(Element& element) const { updateKeyedChildren(element, items); }

void ScrollViewNode::update(Element& element) const { updateChild(element, content, element.environment); }

// Each axis the view scrolls on is clamped to [0, limit]; e.g. offset.y 90, limit 100 and dy 30
// give 100. It returns false when scrolling is disabled or clamping leaves the offset as it was,
// and invalidates the element only when it moved.
bool ScrollViewNode::scrollBy(Element& element, CGFloat dx, CGFloat dy) const {
    if (element.env().get<ScrollDisabledKey>()) return false;
    auto& state = element.stateAs<ScrollState>();
    CGPoint limit = state.maxOffset();
    CGPoint next{horizontal ? std::clamp<CGFloat>(state.offset.x + dx, 0, limit.x) : state.offset.x,
                 vertical ? std::clamp<CGFloat>(state.offset.y + dy, 0, limit.y) : state.offset.y};
    if (next == state.offset) return false;
    state.offset = next;
    element.graph.invalidate(element);
    return true;
}

std::optional<CGRect> ScrollViewNode::thumbRect(const Element& element) const {
    auto* state = dynamic_cast<const ScrollState*>(element.state.get());
    // No thumb unless indicators are shown, the view scrolls vertically and the content is more
    // than half a point taller than the viewport.
    if (!state || !showsIndicators || !vertical || state->content.height <= state->viewport.height + 0.5) return std::nullopt;
    const CGRect& frame = element.frame;
    constexpr CGFloat width = 7, inset = 2;
    CGFloat track = frame.size.height - 2 * inset;
    // Thumb length is the viewport's share of the track, at least 24: frame height 204 leaves a
    // 200 track, and viewport 200 over content 800 gives 50.
    CGFloat length = std::max<CGFloat>(24, track * state->viewport.height / state->content.height);
    CGFloat limit = state->maxOffset().y;
    // The top moves over the track's free length in proportion to offset / limit: track 200,
    // length 50 and offset 300 of 600 put it 75 below frame top plus inset.
    CGFloat top = frame.origin.y + inset + (track - length) * (limit > 0 ? state->offset.y / limit : 0);
    return CGRect{{frame.origin.x + frame.size.width - width - inset, top}, {width, length}};
}

// thumbTop is where the thumb's top should go, in root coordinates; its place over the free track
// becomes a fraction of maxOffset.y, e.g. frame at y 0, free track 150 and thumbTop 77 give (77 -
// 2) / 150 = 0.5.
void ScrollViewNode::dragThumb(Element& element, CGFloat thumbTop) const {
    if (element.env().get<ScrollDisabledKey>()) return;
    auto thumb = thumbRect(element);
    if (!thumb) return;
    auto& state = element.stateAs<ScrollState>();
    constexpr CGFloat inset = 2;
    CGFloat track = element.frame.size.height - 2 * inset - thumb->size.height;
    // A thumb filling the whole track cannot move, and this also keeps the division below from
    // dividing by zero.
    if (track <= 0) return;
    CGFloat fraction = std::clamp<CGFloat>((thumbTop - element.frame.origin.y - inset) / track, 0, 1);
    // Passed to scrollBy as a delta, so the clamping and invalidation there apply.
    scrollBy(element, 0, fraction * state.maxOffset().y - state.offset.y);
}

// Buttons ---------------------------------------------------------------------------------

bool ButtonNode::isBordered(const Element& element) {
    // Automatic counts as bordered, so a button with no style set gets the push-button font and
    // colours in update().
    auto style = element.env().buttonStyle;
    return style == ButtonStyle::automatic || style == ButtonStyle::bordered;
}

bool ButtonNode::isDefault(const Element& element) {
    bool found = false;
    // The nearest modifier carrying any keyboard shortcut decides: only a default-action shortcut
    // makes the button default, and shortcuts further out are not looked at.
    forEachModifierAbove(element, [&](const Element& e) {
        auto shortcut = e.node->keyboardShortcut();
        if (shortcut) found = shortcut->kind == KeyboardShortcut::Kind::defaultAction;
        return shortcut.has_value();
    });
    return found;
}

// Environment changes are made on copies, so the EnvironmentValues shared with the parent stay
// untouched, and each branch copies only when it has something to change.
void ButtonNode::update(Element& element) const {
    EnvironmentPtr environment = element.environment;
    if (isBordered(element)) {
        // The label of a push button takes the control's font, and white on the accent-coloured
        // default button.
        auto values = std::make_shared<EnvironmentValues>(element.env());
        if (!values->font) {
            auto size = values->controlSize;
            // Mini 9, small 11, any other control size 13 points; used only when no font was set
            // above the button.
            values->font = Font::system(size == ControlSize::mini ? 9 : size == ControlSize::small ? 11 : 13);
        }
        // A disabled default button keeps the inherited foreground colour.
        if (isDefault(element) && values->isEnabled) values->foregroundColor = Color::white();
        environment = values;
    }
    // A button's title is pressed, not selected.
    if (environment->get<TextSelectionKey>()) {
        auto values = std::make_shared<EnvironmentValues>(*environment);
        values->set<TextSelectionKey>(false);
        environment = values;
    }
    updateChild(element, label, environment);
}

// A button with no action never takes a press, even when enabled.
bool ButtonNode::acceptsPress(const Element& element) const { return element.env().isEnabled && action; }

void ButtonNode::performPress(Element&, int) const {
    if (action) action();
}

// Modifiers -------------------------------------------------------------------------------

void ModifierNode::update(Element& element) const { updateChild(element, content, childEnvironment(element)); }

// By default the content gets the same environment pointer as this element, not a copy.
EnvironmentPtr ModifierNode::childEnvironment(Element& element) const { return element.environment; }

EnvironmentPtr EnvironmentNode::childEnvironment(Element& element) const {
    auto values = std::make_shared<EnvironmentValues>(element.env());
    change(*values);
    // When the changed values equal what the child already has, its existing object is returned,
    // so the child keeps the same shared environment across passes instead of a fresh copy at each
    // update.
    if (auto* child = element.content(); child && child->environment && *child->environment == *values) {
        return child->environment;
    }
    return values;
}

// The content comes first among the children and the decoration second.
void DecorationNode::update(Element& element) const { updateChildren(element, {content, decoration}); }

void OffsetNode::update(Element& element) const {
    // Offsets store two values (x, y) and opacity one; presentedOffset and presentedOpacity tell
    // the states apart only by that count. The value is set before the content updates, with the
    // animation current at that moment.
    element.stateAs<AnimatedValues>().set({x, y}, element.graph.now());
    ModifierNode::update(element);
}

void OpacityNode::update(Element& element) const {
    element.stateAs<AnimatedValues>().set({static_cast<CGFloat>(value)}, element.graph.now());
    ModifierNode::update(element);
}

CGPoint presentedOffset(const Element& element, double now) {
    auto* state = dynamic_cast<const AnimatedValues*>(element.state.get());
    // An element without a two-value state shows no offset, (0, 0).
    if (!state || state->to.size() != 2) return {};
    auto values = state->at(now);
    return {values[0], values[1]};
}

double presentedOpacity(const Element& element, double now) {
    auto* state = dynamic_cast<const AnimatedValues*>(element.state.get());
    // Fully opaque when no one-value state is present.
    if (!state || state->to.size() != 1) return 1;
    return state->at(now)[0];
}

bool valueAnimationRunning(const Element& element, double now) {
    auto* state = dynamic_cast<const AnimatedValues*>(element.state.get());
    return state && state->running(now);
}

bool TapNode::acceptsPress(const Element& element) const { return element.env().isEnabled && action; }

void TapNode::performPress(Element&, int clickCount) const {
    // Clicks below count are ignored: with count 2, a single click does nothing and a double click
    // fires.
    if (action && clickCount >= count) action();
}

void HoverNode::hoverChanged(Element& element, bool hovering) const {
    // The hover is dropped only when a window is known and is not key; without a host or window
    // the action still runs.
    if (keyWindowOnly) {
        NSWindow* window = element.graph.host() ? element.graph.host()->graphWindow() : nullptr;
        if (window && !window->isKeyWindow()) return;
    }
    if (action) action(hovering);
}

void AnimationNode::update(Element& element) const {
    auto effective = effectiveAnimation(element);
    // An outer nullopt from effectiveAnimation leaves the animation already current in place,
    // while an inner nullopt gives the subtree no animation; the scope lasts through the content's
    // update, so offsets and opacity set below pick it up.
    AnimationScope scope(effective ? *effective : currentAnimation());
    ModifierNode::update(element);
}

std::optional<std::optional<Animation>> AnimationNode::effectiveAnimation(const Element&) const { return animation; }

namespace {

struct AppearState : ElementState {
    bool appeared = false;
    std::function<void()> onDisappear;
    // Queues onDisappear only once afterLayout has marked the element appeared, so an element
    // removed before its first layout reports no disappearance.
    void retire(Element& element) override {
        if (appeared && onDisappear) queueAfterPass(element, onDisappear);
    }
};

}  // namespace

void AppearNode::update(Element& element) const {
    // The latest closure is stored at each update, so retirement runs the one the view had last.
    element.stateAs<AppearState>().onDisappear = onDisappear;
    ModifierNode::update(element);
}

void AppearNode::afterLayout(Element& element) const {
    auto& state = element.stateAs<AppearState>();
    // appeared is never reset, so onAppear is queued once for the element's life, and it runs
    // after the pass rather than during layout.
    if (state.appeared) return;
    state.appeared = true;
    if (onAppear) queueAfterPass(element, onAppear);
}

// Presentations ---------------------------------------------------------------------------

namespace {

struct PresentationState : ElementState {
    bool presenting = false;
    std::shared_ptr<void> popover;
};

}  // namespace

void AlertNode::afterLayout(Element& element) const {
    auto& state = element.stateAs<PresentationState>();
    // afterLayout runs in each pass while the binding stays true, and the presenting flag keeps a
    // second alert from opening over the first.
    if (!isPresented || !isPresented->get() || state.presenting) return;
    state.presenting = true;
    auto alert = std::make_shared<NSAlert>();
    alert->messageText = title;
    if (message) alert->informativeText = *message;
    for (const auto& button : buttons) alert->addButton(button.first);
    // The completion holds a weak handle and copies of the binding and buttons, so it can still
    // clear the binding and run the action when the element is gone by the time the alert closes.
    std::weak_ptr<ElementHandle> handle = element.handle;
    auto binding = isPresented;
    auto actions = buttons;
    auto finish = [handle, binding, actions](long response) {
        if (auto strong = handle.lock(); strong && strong->element) {
            static_cast<PresentationState&>(*strong->element->state).presenting = false;
        }
        // The binding is cleared before the chosen button's action runs.
        binding->set(false);
        // Responses count from 1000 for the first button added, so 1001 runs the second button's
        // action; a response outside the list, including one below 1000, only clears the binding.
        auto index = static_cast<std::size_t>(response - 1000);
        if (index < actions.size() && actions[index].second) actions[index].second();
    };
    NSWindow* window = element.graph.host() ? element.graph.host()->graphWindow() : nullptr;
    if (window) {
        alert->beginSheetModal(*window, [alert, finish](long response) { finish(response); });
    } else {
        // Asked from the main loop, not from inside the pass.
        DispatchQueue::main().async([alert, finish] { finish(alert->runModal()); });
    }
}

void PopoverNode::afterLayout(Element& element) const {
    auto& state = element.stateAs<PresentationState>();
    bool wanted = isPresented && isPresented->get();
    // A false binding drops the token, and the host closes the popover when the token is
    // destroyed.
    if (!wanted) {
        state.popover.reset();
        return;
    }
    // One popover at a time; without a host nothing is shown and the binding is left true.
    if (state.popover || !element.graph.host()) return;
    auto binding = isPresented;
    // The dismissed callback sets the binding false, and the next afterLayout then drops the token
    // in the branch above.
    state.popover = element.graph.host()->presentPopover(element.frame, arrowEdge, popoverContent,
                                                         [binding] { binding->set(false); });
}

// Focus -----------------------------------------------------------------------------------

NSView* FocusedNode::focusTarget(Element& element) {
    // Depth-first search for the first text field's desktop view: the element itself when it is a
    // text field, otherwise its children in order.
    if (auto* field = dynamic_cast<const TextFieldNode*>(element.node.get())) {
        (void)field;
        auto* state = element.state.get();
        // A field not yet updated has no state, and so no view.
        return state ? platformViewOf(*state) : nullptr;
    }
    for (auto& child : element.children) {
        if (auto* view = focusTarget(*child)) return view;
    }
    return nullptr;
}

void FocusedNode::afterLayout(Element& element) const {
    NSView* target = focusTarget(element);
    auto* host = element.graph.host();
    // Focus only moves one way here: a true binding gives the view focus when it lacks it, and a
    // false binding takes nothing away.
    if (!target || !host || !isFocused) return;
    if (isFocused->get() && element.graph.focusedPlatformView() != target) host->focusPlatformView(*target);
}

// Desktop views ---------------------------------------------------------------------------

namespace {

// Where a desktop view goes: its frame moved by the offsets above it, and the part of it the
// scroll views and clips above it leave visible.
void platformPlacement(const Element& element, CGRect& frame, CGRect& visible) {
    // Walks outwards from the element, so each offset shifts the rectangles before the frames of
    // the clips further out are intersected with them.
    frame = element.frame;
    visible = frame;
    for (const Element* e = element.parent; e; e = e->parent) {
        if (dynamic_cast<const OffsetNode*>(e->node.get())) {
            auto* state = dynamic_cast<const AnimatedValues*>(e->state.get());
            if (state && state->to.size() == 2) {
                // The target values (to) are used, not the animated ones, so a desktop view goes
                // straight to its final place.
                frame.origin.x += state->to[0];
                frame.origin.y += state->to[1];
                visible.origin.x += state->to[0];
                visible.origin.y += state->to[1];
            }
        }
        if (dynamic_cast<const ScrollViewNode*>(e->node.get()) || dynamic_cast<const ClipNode*>(e->node.get())) {
            CGFloat x0 = std::max(visible.origin.x, e->frame.origin.x), y0 = std::max(visible.origin.y, e->frame.origin.y);
            CGFloat x1 = std::min(visible.origin.x + visible.size.width, e->frame.origin.x + e->frame.size.width);
            CGFloat y1 = std::min(visible.origin.y + visible.size.height, e->frame.origin.y + e->frame.size.height);
            // An empty overlap becomes a zero size rather than a negative one; e.g. visible x 0 to
            // 100 inside a clip frame of 50 to 80 leaves 50 to 80.
            visible = CGRect{{x0, y0}, {std::max<CGFloat>(0, x1 - x0), std::max<CGFloat>(0, y1 - y0)}};
        }
    }
}

}  // namespace

struct PlatformViewState : ElementState {
    std::shared_ptr<NSView> view;
    ViewGraphHost* host = nullptr;

    // Removes the view from the host it was added to and forgets that host, so a second retire
    // does nothing.
    void retire(Element&) override {
        if (host && view) host->removePlatformView(*view);
        host = nullptr;
    }
};

// Null for any other kind of state.
NSView* platformViewOf(ElementState& state) {
    auto* platform = dynamic_cast<PlatformViewState*>(&state);
    return platform ? platform->view.get() : nullptr;
}

NSView& RepresentableNodeBase::adopt(Element& element, const std::function<std::shared_ptr<NSView>()>& make) {
    auto& state = element.stateAs<PlatformViewState>();
    // The view is made and added once per element and reused at later updates; the host recorded
    // is the one present when the view was made.
    if (!state.view) {
        state.view = make();
        state.host = element.graph.host();
        if (state.host) state.host->addPlatformView(state.view);
    }
    return *state.view;
}

void RepresentableNodeBase::afterLayout(Element& element) const {
    auto* state = dynamic_cast<PlatformViewState*>(element.state.get());
    // Nothing to place without a view or a host.
    if (!state || !state->view || !state->host) return;
    CGRect frame, visible;
    platformPlacement(element, frame, visible);
    state->host->placePlatformView(*state->view, frame, visible);
}

void TextFieldNode::update(Element& element) const {
    auto binding = text;
    NSView& view = adopt(element, [] { return std::make_shared<PlatformTextField>(); });
    auto& field = static_cast<PlatformTextField&>(view);
    // The callback is replaced at each update, so typing writes to the binding of the latest view.
    field.onTextChange = [binding](const std::string& typed) { binding->set(typed); };
    field.placeholderString = placeholder;
    field.font = element.env().font.value_or(Font::body()).resolve();
    field.isEnabled = element.env().isEnabled;
    field.setEditable(field.isEnabled);
    // Only a text that differs is put back, so the person's cursor stays where it is.
    auto value = binding->get();
    if (field.stringValue() != value) field.setStringValue(value);
}

void TextNode::update(Element& element) const {
    const auto& environment = element.env();
    // A text becomes a desktop view only when both selection and DesktopLeavesKey are on;
    // otherwise it is only drawn.
    if (environment.get<TextSelectionKey>() && environment.get<DesktopLeavesKey>()) {
        RepresentableNodeBase::adopt(element, [] { return std::make_shared<PlatformSelectableText>(); });
        return;
    }
    // Selection switched off, or no desktop shows the tree: the text is a drawing alone.
    if (auto* state = dynamic_cast<PlatformViewState*>(element.state.get())) {
        // Retiring before the state is dropped makes the host remove the view it was given.
        state->retire(element);
        element.state.reset();
    }
}

void TextNode::afterLayout(Element& element) const {
    auto* state = dynamic_cast<PlatformViewState*>(element.state.get());
    if (!state || !state->view) return;
    CGRect frame, visible;
    platformPlacement(element, frame, visible);
    // The shown text is refreshed at each layout from drawnText at the placed frame, even when no
    // host is recorded.
    static_cast<PlatformSelectableText&>(*state->view).content = drawnText(element, frame);
    if (state->host) state->host->placePlatformView(*state->view, frame, visible);
}

// Preferences -----------------------------------------------------------------------------

void collectPreferences(const Element& element, const void* key, const std::function<void(const void*)>& visit) {
    // Pre-order: an element's own value is visited before its children's, children in order; keys
    // match by pointer identity, and other nodes are only passed through.
    if (auto* preference = dynamic_cast<const PreferenceNodeBase*>(element.node.get()); preference && preference->key() == key) {
        visit(preference->value());
    }
    for (const auto& child : element.children) collectPreferences(*child, key, visit);
}

}  // namespace sys::detail
