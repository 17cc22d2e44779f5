#pragma once

#include <vector>

#include "System/UI/Color.h"
#include "System/UI/Edge.h"
#include "System/UI/View.h"

namespace corvale {

// Bars `width` thick along chosen edges of a rectangle, inside it; where two bars meet at a
// corner they overlap. Leading is the left side, trailing the right. Repeated edges are drawn
// again; nothing is clamped, so bars wider than half the rectangle overlap their opposite.
struct EdgeBorder {
    sys::CGFloat width = 0;
    std::vector<sys::Edge::Value> edges;

    // The bars in `rect`, one rectangle per edge in order.
    std::vector<sys::CGRect> path(const sys::CGRect& rect) const;
    // The bars filled with `color`, in the frame the view is given.
    sys::View fill(const sys::Color& color) const;
};

// The bars of `edges` in `color` over the view, its size and centred.
sys::View border(const sys::View& view, sys::CGFloat width, const std::vector<sys::Edge::Value>& edges, const sys::Color& color);
// The same on all four edges: leading, trailing, top, bottom.
sys::View border(const sys::View& view, sys::CGFloat width, const sys::Color& color);

}  // namespace corvale
