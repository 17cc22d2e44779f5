/*
 * Keeps elements alive across evaluations by reconciling them against new view descriptions.
 * updateChildren matches children by position and updateKeyedChildren by key; a match is updated
 * in place through updateElement, anything else is made with makeElement or handed to
 * graph.elementRemoved, animated when an AnimationScope is active on this thread.
 * evaluateComposite binds the recorded DynamicProperty objects to their slots in order, then
 * evaluates body and reconciles its single result. AnimationScope and PropertyRecorder each save
 * the previous thread-local value and restore it on destruction, so both nest. invalidate moves
 * changes to the main thread before reaching the graph.
 */
#include "System/UI/detail/Element.h"

#include <map>

#include "System/Dispatch/DispatchQueue.h"
#include "System/UI/EnvironmentValues.h"
#include "System/UI/View.h"
#include "System/UI/ViewGraph.h"
#include "System/UI/detail/DynamicProperty.h"
#include "System/UI/detail/ViewTemplates.h"

namespace sys::detail {

namespace {

// Each thread has its own animation in effect and its own active recorder.
thread_local std::optional<Animation> animationInEffect;
thread_local PropertyRecorder* recording = nullptr;

std::unique_ptr<Element> makeElement(Element& parent, const View& view, const EnvironmentPtr& environment) {
    auto element = std::make_unique<Element>(parent.graph, &parent, view.node(), environment);
    // The graph learns of the element before its node's update builds the subtree beneath it.
    parent.graph.noteInserted(*element);
    element->node->update(*element);
    return element;
}

bool sameKind(const Element& element, const View& view) {
    // A changed explicit id counts as a different kind, so the element is made anew.
    return element.node->typeKey() == view.node()->typeKey() && element.node->explicitId() == view.node()->explicitId();
}

}  // namespace

Element::Element(ViewGraph& graph, Element* parent, std::shared_ptr<const ViewNode> node, EnvironmentPtr environment)
    : graph(graph),
      parent(parent),
      node(std::move(node)),
      environment(std::move(environment)),
      handle(std::make_shared<ElementHandle>()),
      depth(parent ? parent->depth + 1 : 0) {
    // The handle can outlive the element through weak pointers; the destructor clears this
    // back-pointer so a late invalidate finds nothing.
    handle->element = this;
}

Element::~Element() { handle->element = nullptr; }

std::optional<Animation> currentAnimation() { return animationInEffect; }

// Saves the outer animation so the destructor restores it and scopes nest.
AnimationScope::AnimationScope(std::optional<Animation> animation) : saved_(animationInEffect) {
    animationInEffect = animation;
}

AnimationScope::~AnimationScope() { animationInEffect = saved_; }

void queueAfterPass(Element& element, std::function<void()> action) { element.graph.queueAfterPass(std::move(action)); }

std::uint64_t passOf(const Element& element) { return element.graph.passNumber(); }

void updateElement(Element& element, const View& view, const EnvironmentPtr& environment) {
    // Environments are equal when they share a pointer or both exist with equal values; one null
    // and one not counts as changed.
    bool sameEnvironment = element.environment == environment ||
                           (element.environment && environment && *element.environment == *environment);
    element.environment = environment;
    // The same description in the same environment, and nothing of its own changed: the
    // subtree stays as it is (descendants with changes of their own are updated apart).
    if (element.node == view.node() && sameEnvironment && !element.needsUpdate) return;
    element.node = view.node();
    // Cleared before the node updates, so a request raised during the update stays set.
    element.needsUpdate = false;
    element.node->update(element);
}

void updateChild(Element& element, const View& view, const EnvironmentPtr& environment) {
    updateChildren(element, std::vector<View>{view}, environment);
}

void updateChildren(Element& element, const std::vector<View>& views) {
    updateChildren(element, views, element.environment);
}

void updateChildren(Element& element, const std::vector<View>& views, const EnvironmentPtr& environment) {
    auto& old = element.children;
    // Removals animate only when an animation is in effect at this call.
    const bool animated = currentAnimation().has_value();
    std::vector<std::unique_ptr<Element>> next;
    next.reserve(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        const View& view = views[i];
        // Matches by index: old [Text, Image] against new [Image] removes the Text, makes a new
        // Image, and removes the old Image past the end.
        if (i < old.size() && old[i] && sameKind(*old[i], view)) {
            updateElement(*old[i], view, environment);
            next.push_back(std::move(old[i]));
            continue;
        }
        if (i < old.size() && old[i]) element.graph.elementRemoved(std::move(old[i]), animated);
        next.push_back(makeElement(element, view, environment));
    }
    for (std::size_t i = views.size(); i < old.size(); ++i) {
        if (old[i]) element.graph.elementRemoved(std::move(old[i]), animated);
    }
    element.children = std::move(next);
}

void updateKeyedChildren(Element& element, const std::vector<std::pair<ViewID, View>>& views) {
    const bool animated = currentAnimation().has_value();
    std::map<ViewID, std::unique_ptr<Element>> byId;
    for (auto& child : element.children) {
        if (child) byId[child->key] = std::move(child);
    }
    std::vector<std::unique_ptr<Element>> next;
    next.reserve(views.size());
    for (const auto& [id, view] : views) {
        auto found = byId.find(id);
        // A keyed match needs only the same type key, not the same explicit id.
        if (found != byId.end() && found->second && found->second->node->typeKey() == view.node()->typeKey()) {
            updateElement(*found->second, view, element.environment);
            next.push_back(std::move(found->second));
            byId.erase(found);
            continue;
        }
        // The same key with a different type removes the old element and makes a new one.
        if (found != byId.end() && found->second) {
            element.graph.elementRemoved(std::move(found->second), animated);
            byId.erase(found);
        }
        auto made = makeElement(element, view, element.environment);
        made->key = id;
        next.push_back(std::move(made));
    }
    // Old keys absent from the new list are removed.
    for (auto& [id, child] : byId) {
        if (child) element.graph.elementRemoved(std::move(child), animated);
    }
    element.children = std::move(next);
}

void layoutChildren(Element& element, std::vector<Element*>& out) {
    for (auto& child : element.children) {
        // Transparent nodes are flattened into their parent's list; empty ones are skipped.
        if (child->node->isTransparent()) layoutChildren(*child, out);
        else if (!child->node->isEmpty()) out.push_back(child.get());
    }
}

void evaluateComposite(Element& element, std::vector<PropertySlot>& propertySlots, const std::vector<DynamicProperty*>& properties,
                       const std::function<View()>& body) {
    // Slot i goes to property i, so properties must be found in the same order on every
    // evaluation.
    propertySlots.resize(properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) properties[i]->bind(propertySlots[i], element);
    // Body runs after binding, so the properties read their stored values.
    updateChildren(element, std::vector<View>{body()});
}

// Properties ------------------------------------------------------------------------------

DynamicProperty::DynamicProperty() { PropertyRecorder::record(this); }

// Copies record too, since properties are found by copying the view struct under a recorder.
DynamicProperty::DynamicProperty(const DynamicProperty&) { PropertyRecorder::record(this); }

PropertyRecorder::PropertyRecorder() : previous_(recording) { recording = this; }

PropertyRecorder::~PropertyRecorder() { recording = previous_; }

void PropertyRecorder::record(DynamicProperty* property) {
    // With no recorder active, construction records nothing.
    if (recording) recording->recorded_.push_back(property);
}

void invalidate(const std::weak_ptr<ElementHandle>& handle) {
    // Views change on the main thread: a change made elsewhere is taken there.
    if (!DispatchQueue::isMainThread()) {
        // Re-posts with the weak handle; the element may be gone by then, which the lock below
        // catches.
        DispatchQueue::main().async([handle] { invalidate(handle); });
        return;
    }
    auto strong = handle.lock();
    if (strong && strong->element) strong->element->graph.invalidate(*strong->element);
}

}  // namespace sys::detail
