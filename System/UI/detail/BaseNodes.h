#pragma once

// Internal to System/UI: the kinds of view the template parts of View build on.

#include <functional>
#include <memory>
#include <optional>

#include "System/UI/Animation.h"
#include "System/UI/detail/ViewDeclaration.h"
#include "System/UI/detail/Element.h"
#include "System/UI/detail/ViewNode.h"

namespace sys {
class NSView;
}

namespace sys::detail {

// Wraps one view; by default changes nothing of its layout and drawing.
class ModifierNode : public ViewNode {
public:
    View content;

    void update(Element& element) const override;
    // The environment the content is given.
    virtual EnvironmentPtr childEnvironment(Element& element) const;
    double layoutPriority(const Element& element) const override;
    double zIndex(const Element& element) const override;
    bool passesStackAxis() const override { return true; }
    ViewID explicitId() const override;
};

class AnimationNode : public ModifierNode {
public:
    std::optional<Animation> animation;

    const void* typeKey() const override { return typeKeyOf<AnimationNode>(); }
    void update(Element& element) const override;
    // The animation this node gives its subtree in the current pass, when it gives one.
    virtual std::optional<std::optional<Animation>> effectiveAnimation(const Element& element) const;
};

// Preferences: a value sent up the tree, read by an ancestor's onPreferenceChange.
class PreferenceNodeBase : public ModifierNode {
public:
    virtual const void* key() const = 0;
    virtual const void* value() const = 0;
};

// A view backed by a desktop view (NSViewRepresentable); the template makes and updates it.
class RepresentableNodeBase : public ViewNode {
public:
    bool isHitSurface() const override { return true; }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element&, DrawContext&) const override {}
    void afterLayout(Element& element) const override;
    // Keeps the desktop view at the element and shows it through the graph's host.
    static NSView& adopt(Element& element, const std::function<std::shared_ptr<NSView>()>& make);
};

// Calls `visit` with each preference value of `key` below `element`, in tree order.
void collectPreferences(const Element& element, const void* key, const std::function<void(const void*)>& visit);

}  // namespace sys::detail
