/*
 * Insets hold one length per edge; edges() gives the length to the edges in the set and zero to
 * the others, and the sums give the total room along each axis.
 */
#pragma once

#include "System/Graphics/Geometry.h"
#include "System/UI/Edge.h"

namespace sys {

// Lengths along the four edges of a view.
struct EdgeInsets {
    CGFloat top = 0;
    CGFloat leading = 0;
    CGFloat bottom = 0;
    CGFloat trailing = 0;

    static constexpr EdgeInsets all(CGFloat length) { return {length, length, length, length}; }
    // edges(Edge::Set::vertical(), 8) gives top and bottom 8, so vertical() is 16 and horizontal()
    // is 0.
    static constexpr EdgeInsets edges(Edge::Set set, CGFloat length) {
        return {set.contains(Edge::top) ? length : 0, set.contains(Edge::leading) ? length : 0,
                set.contains(Edge::bottom) ? length : 0, set.contains(Edge::trailing) ? length : 0};
    }
    constexpr CGFloat horizontal() const { return leading + trailing; }
    constexpr CGFloat vertical() const { return top + bottom; }

    bool operator==(const EdgeInsets&) const = default;
};

}  // namespace sys
