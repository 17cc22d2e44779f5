#pragma once

#include "System/Graphics/Geometry.h"

namespace sys {

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

// Where a child goes inside a larger space: a horizontal and a vertical alignment.
struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    static constexpr Alignment center() { return {}; }
    static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
    static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
    static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
    static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
    static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
    static constexpr Alignment topTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::top}; }
    static constexpr Alignment bottomLeading() { return {HorizontalAlignment::leading, VerticalAlignment::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::bottom}; }

    // Where an alignment lies along its direction, from 0 (leading, top) to 1 (trailing, bottom).
    static constexpr CGFloat unitPosition(HorizontalAlignment alignment) {
        return alignment == HorizontalAlignment::leading ? 0 : alignment == HorizontalAlignment::center ? 0.5 : 1;
    }
    static constexpr CGFloat unitPosition(VerticalAlignment alignment) {
        return alignment == VerticalAlignment::top ? 0 : alignment == VerticalAlignment::center ? 0.5 : 1;
    }

    // The origin of a child of `size` placed in `space` (positions are not rounded here: the
    // painter rounds to the screen's pixels).
    CGPoint place(CGSize size, const CGRect& space) const {
        CGPoint origin = space.origin;
        CGFloat dx = space.size.width - size.width, dy = space.size.height - size.height;
        if (horizontal == HorizontalAlignment::center) origin.x += dx / 2;
        else if (horizontal == HorizontalAlignment::trailing) origin.x += dx;
        if (vertical == VerticalAlignment::center) origin.y += dy / 2;
        else if (vertical == VerticalAlignment::bottom) origin.y += dy;
        return origin;
    }

    bool operator==(const Alignment&) const = default;
};

}  // namespace sys
