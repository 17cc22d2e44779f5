#pragma once

// Internal to System/UI: what a view value holds, and how each kind of view takes part in
// updates, layout and drawing.

#include <optional>
#include <string>

#include "System/Graphics/Geometry.h"
#include "System/UI/KeyboardShortcut.h"
#include "System/UI/ProposedViewSize.h"
#include "System/UI/ViewID.h"

namespace sys::detail {

class Element;
class DrawContext;
struct LayoutContext;

// One key per C++ type: two views at one place are the same view when their keys match.
template <class T>
const void* typeKeyOf() {
    static const char key = 0;
    return &key;
}

// The immutable description behind a View. An element (the view's place in the live tree)
// points at the latest description it was given; the description works on the element.
class ViewNode {
public:
    virtual ~ViewNode() = default;

    virtual const void* typeKey() const = 0;
    // The id given with .id() (or by ForEach); none when it has none.
    virtual ViewID explicitId() const { return {}; }
    // EmptyView: no place in a stack, no spacing around it.
    virtual bool isEmpty() const { return false; }
    // Group and ForEach: their children stand in the parent's list of children.
    virtual bool isTransparent() const { return false; }
    // Whether the view draws something a pointer can land on (a leaf that draws).
    virtual bool isHitSurface() const { return false; }

    // Makes the element's children from this description (the element holds it already).
    virtual void update(Element& element) const;
    // The size chosen for a proposal; the default is the single child's, else the proposal.
    virtual CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const;
    // Places the children once the element's frame is set; the default gives the single
    // child the element's frame.
    virtual void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const;
    // Adds what the element draws; the default draws its children.
    virtual void draw(Element& element, DrawContext& context) const;
    // The priority a stack gives the view (modifiers report their content's).
    virtual double layoutPriority(const Element& element) const;
    // The stacking order among siblings of a ZStack-like container.
    virtual double zIndex(const Element& element) const;
    // Whether the view changes nothing in layout (modifiers that only draw, or only set the
    // environment): a stack's spacer keeps its axis through them.
    virtual bool passesStackAxis() const { return false; }

    // After each layout, top-down: animations, desktop views, presentations, callbacks.
    virtual void afterLayout(Element& element) const { (void)element; }

    // Interaction. A press lands on the innermost element under the pointer that accepts it.
    virtual bool acceptsPress(const Element& element) const { (void)element; return false; }
    virtual void performPress(Element& element, int clickCount) const { (void)element, (void)clickCount; }
    // allowsHitTesting(false): the pointer passes through the view.
    virtual bool passesPointer() const { return false; }
    virtual bool tracksHover() const { return false; }
    virtual void hoverChanged(Element& element, bool hovering) const { (void)element, (void)hovering; }
    virtual std::optional<std::string> helpText() const { return std::nullopt; }
    virtual std::optional<KeyboardShortcut> keyboardShortcut() const { return std::nullopt; }
    // Scroll views move their content; true when it moved.
    virtual bool scrollBy(Element& element, CGFloat dx, CGFloat dy) const { (void)element, (void)dx, (void)dy; return false; }
    // A name tests find the view by.
    virtual const std::string* accessibilityIdentifier() const { return nullptr; }
};

}  // namespace sys::detail
