/*
 * Turns view structs, modifier structs and desktop-view representables into ViewNodes, and builds
 * the nodes behind View's templated modifiers. A composite node keeps a per-element copy of its
 * struct, whose dynamic properties are recorded as the copy is made and bound to slots by
 * evaluateComposite. The change, value-animation and preference-change nodes keep the last value
 * seen in a LastValueState on the element and compare against it at each update or layout.
 * Callbacks are queued to run after the pass rather than called during it. Each View member
 * template wraps the current view as the new node's content.
 */
#pragma once

// Internal to System/UI: the template parts of View (view structs, modifiers and
// representables, onChange, value animations, preferences), included by View.h.

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "System/UI/detail/BaseNodes.h"
#include "System/UI/detail/ViewDeclaration.h"
#include "System/UI/detail/DynamicProperty.h"
#include "System/UI/detail/Element.h"
#include "System/UI/detail/ViewNode.h"

namespace sys::detail {

struct CompositeStateBase : ElementState {
    std::vector<PropertySlot> propertySlots;
    // This is the description the instance was copied from; comparing it with the node's address
    // decides whether a fresh copy is needed.
    const void* source = nullptr;
};

// Binds the properties to their propertySlots and makes the body the element's one child.
void evaluateComposite(Element& element, std::vector<PropertySlot>& propertySlots, const std::vector<DynamicProperty*>& properties,
                       const std::function<View()>& body);

// A view struct. Each place in the tree keeps its own copy of the struct, made from the
// newest description, so closures made in body (capturing `this`) act on that place's state.
template <class S>
class CompositeNode : public ViewNode {
public:
    explicit CompositeNode(S value) : value_(std::move(value)) {}
    const void* typeKey() const override { return typeKeyOf<S>(); }
    bool passesStackAxis() const override { return true; }

    void update(Element& element) const override {
        auto& state = element.template stateAs<State>();
        std::shared_ptr<S> previous;
        // Only a new description object replaces the instance, so repeated updates from one node
        // keep the same copy and the closures that captured it.
        if (state.source != this) {
            // The copy is made while the recorder exists, and take() yields the property list for
            // that copy.
            PropertyRecorder recorder;
            auto copy = std::make_shared<S>(value_);
            state.properties = recorder.take();
            // previous holds the old instance alive until update returns, past evaluateComposite.
            previous = std::move(state.instance);
            state.instance = std::move(copy);
            state.source = this;
        }
        auto instance = state.instance;
        // The local shared_ptr keeps the instance alive for the body call even if the state is
        // replaced meanwhile.
        evaluateComposite(element, state.propertySlots, state.properties, [&instance] { return View(instance->body()); });
    }

private:
    struct State : CompositeStateBase {
        std::shared_ptr<S> instance;
        std::vector<DynamicProperty*> properties;
    };
    S value_;
};

// A modifier struct applied to a view: a view struct whose body is the modifier's body of it.
template <class M>
struct ModifiedContent {
    M modifier;
    View content;
    // This satisfies ViewStruct, so the modifier gets a CompositeNode, and its state members live
    // in the element just as a view struct's do.
    View body() const { return modifier.body(content); }
};

template <class R>
class RepresentableNode : public RepresentableNodeBase {
public:
    explicit RepresentableNode(R value) : value_(std::move(value)) {}
    const void* typeKey() const override { return typeKeyOf<R>(); }

    void update(Element& element) const override {
        using V = typename decltype(std::declval<const R&>().makeNSView())::element_type;
        NSView& view = adopt(element, [this] { return std::static_pointer_cast<NSView>(value_.makeNSView()); });
        // When R has no updateNSView, the view is only adopted and never updated.
        if constexpr (requires(const R& r, V& v) { r.updateNSView(v); }) value_.updateNSView(static_cast<V&>(view));
    }

private:
    R value_;
};

// Keeps the last value of onChange and animation(_:value:), and whether it changed in the
// current update.
template <class V>
struct LastValueState : ElementState {
    std::optional<V> last;
    bool changed = false;
    // This is the pass in which the value last changed; it is read by effectiveAnimation.
    std::uint64_t changedPass = 0;
};

template <class V>
class ChangeNode : public ModifierNode {
public:
    V value;
    std::function<void(const V&)> action;

    const void* typeKey() const override { return typeKeyOf<ChangeNode<V>>(); }
    void update(Element& element) const override {
        auto& state = element.template stateAs<LastValueState<V>>();
        // The first update (no last value) never fires. The action and value are copied so the
        // queued call does not depend on this node.
        if (state.last && !(*state.last == value)) {
            auto run = action;
            auto now = value;
            queueAfterPass(element, [run, now] { run(now); });
        }
        state.last = value;
        ModifierNode::update(element);
    }
};

template <class V>
class ValueAnimationNode : public AnimationNode {
public:
    V value;

    const void* typeKey() const override { return typeKeyOf<ValueAnimationNode<V>>(); }
    void update(Element& element) const override {
        auto& state = element.template stateAs<LastValueState<V>>();
        // changed stays false on the first update.
        state.changed = state.last && !(*state.last == value);
        if (state.changed) state.changedPass = passOf(element);
        state.last = value;
        AnimationNode::update(element);
    }
    std::optional<std::optional<Animation>> effectiveAnimation(const Element& element) const override {
        // A missing state or one of another type fails the cast and gives no animation choice.
        auto* state = dynamic_cast<const LastValueState<V>*>(element.state.get());
        // The outer optional is set only in the pass where the value changed; the inner one is the
        // animation, which may be none.
        if (state && state->changedPass == passOf(element)) return animation;
        return std::nullopt;
    }
};

template <class Key>
class PreferenceNode : public PreferenceNodeBase {
public:
    typename Key::Value preference;

    const void* typeKey() const override { return typeKeyOf<PreferenceNode<Key>>(); }
    const void* key() const override { return typeKeyOf<Key>(); }
    // The pointer refers to this node's own storage and is matched by key() in collectPreferences.
    const void* value() const override { return &preference; }
};

template <class Key>
class PreferenceChangeNode : public ModifierNode {
public:
    std::function<void(const typename Key::Value&)> action;

    const void* typeKey() const override { return typeKeyOf<PreferenceChangeNode<Key>>(); }
    void afterLayout(Element& element) const override {
        using V = typename Key::Value;
        V reduced = Key::defaultValue();
        bool first = true;
        collectPreferences(element, typeKeyOf<Key>(), [&](const void* value) {
            const V& next = *static_cast<const V*>(value);
            // The first value collected replaces the default instead of being reduced into it:
            // with a reduce that adds, values 2 and 5 give 7.
            if (first) reduced = next;
            else Key::reduce(reduced, [&next] { return next; });
            first = false;
        });
        auto& state = element.template stateAs<LastValueState<V>>();
        // On the first layout a change is reported only when the result differs from the default;
        // after that, whenever it differs from the last one.
        bool changed = state.last ? !(*state.last == reduced) : !(reduced == Key::defaultValue());
        state.last = reduced;
        if (changed) {
            auto run = action;
            queueAfterPass(element, [run, reduced] { run(reduced); });
        }
    }
};

}  // namespace sys::detail

namespace sys {

template <ViewStruct S>
View::View(S value) : node_(std::make_shared<detail::CompositeNode<S>>(std::move(value))) {}

template <class R>
    requires(ViewRepresentable<R> && !ViewStruct<R>)
View::View(R value) : node_(std::make_shared<detail::RepresentableNode<R>>(std::move(value))) {}

template <ViewModifierStruct M>
View View::modifier(M modifier) const {
    // The modifier sees this view as its content.
    return View(detail::ModifiedContent<M>{std::move(modifier), *this});
}

template <class V, class F>
    requires(std::equality_comparable<V> && std::invocable<F&, const V&>)
View View::onChange(const V& value, F action) const {
    auto node = std::make_shared<detail::ChangeNode<V>>();
    node->content = *this;
    node->value = value;
    node->action = std::function<void(const V&)>(std::move(action));
    return View(node);
}

template <class V>
    requires std::equality_comparable<V>
View View::animation(std::optional<Animation> animation, const V& value) const {
    auto node = std::make_shared<detail::ValueAnimationNode<V>>();
    node->content = *this;
    node->animation = animation;
    node->value = value;
    return View(node);
}

template <class Key>
View View::preference(typename Key::Value value) const {
    auto node = std::make_shared<detail::PreferenceNode<Key>>();
    node->content = *this;
    node->preference = std::move(value);
    return View(node);
}

template <class Key, class F>
View View::onPreferenceChange(F action) const {
    auto node = std::make_shared<detail::PreferenceChangeNode<Key>>();
    node->content = *this;
    node->action = std::function<void(const typename Key::Value&)>(std::move(action));
    return View(node);
}

template <class Key>
View View::environment(typename Key::Value value) const {
    return environment([value](auto& values) { values.template set<Key>(value); });
}

template <class V>
View View::focused(Binding<std::optional<V>> focus, V value) const {
    return focused(Binding<bool>([focus, value] { return focus.get() == value; },
                                 [focus, value](bool on) {
                                     // Setting true stores value. Setting false clears the focus
                                     // only when this value holds it, so another view's focus is
                                     // left alone.
                                     if (on) focus.set(value);
                                     else if (focus.get() == value) focus.set(std::nullopt);
                                 }));
}

}  // namespace sys
