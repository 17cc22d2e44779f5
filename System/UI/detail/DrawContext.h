#pragma once

// Internal to System/UI.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "System/UI/DisplayList.h"
#include "System/UI/ShapeGeometry.h"
#include "System/UI/detail/Element.h"

namespace sys {
class Color;
}

namespace sys::detail {

// A place where the pointer may land: an element's drawn rectangle, and the clip around it,
// in root coordinates, in drawing order.
struct HitEntry {
    std::weak_ptr<ElementHandle> handle;
    CGRect rect;
    CGRect clip;
    // Inside a contentShape(): the pointer lands only within that shape, drawn in `shapeRect`.
    std::optional<ShapeGeometry> shape;
    CGRect shapeRect{};

    bool contains(CGPoint point) const;
};

// Builds a display list from the element tree at a moment of the clock, with the places the
// pointer may land.
class DrawContext {
public:
    DrawContext(ViewGraph& graph, DisplayList& list, std::vector<HitEntry>* hits, double now);

    ViewGraph& graph;
    DisplayList& list;
    double now;

    // Draws an element: its transition and frame animation, then what its node draws.
    void drawElement(Element& element);
    // Its children, then those leaving under an animation.
    void drawChildren(Element& element);
    void drawInOrder(Element& element, const std::vector<Element*>& ordered);
    // The frame as shown now (moving while its animation runs).
    CGRect frameOf(const Element& element) const;
    RGBA resolve(const Color& color, const Element& element) const;

    void add(display::Item item) { list.items.push_back(std::move(item)); }
    void pushTransform(const display::BeginTransform& transform);
    void popTransform();
    void pushClip(const CGRect& rect, const ShapeGeometry& shape);
    void popClip();
    // The element may be hit within `rect` (its own coordinates before transforms).
    void addHit(Element& element, const CGRect& rect);
    bool animating = false;

private:
    struct Affine {
        CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    };
    CGRect toRoot(const CGRect& rect) const;

    std::vector<HitEntry>* hits_;
    // The content shapes around the element being drawn, innermost last (root coordinates).
    std::vector<std::pair<ShapeGeometry, CGRect>> hitShapes_;
    std::vector<Affine> transforms_{Affine{}};
    std::vector<CGRect> clips_;
};

}  // namespace sys::detail
