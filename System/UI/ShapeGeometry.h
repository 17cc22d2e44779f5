#pragma once

#include <algorithm>

#include "System/Graphics/Geometry.h"
#include "System/UI/Styles.h"

namespace sys {

// The outline a shape draws in a rectangle: what the display list and clips carry.
struct ShapeGeometry {
    enum class Kind { rectangle, roundedRectangle, circle, ellipse, capsule };

    Kind kind = Kind::rectangle;
    CGFloat cornerRadius = 0;
    RoundedCornerStyle style = RoundedCornerStyle::circular;

    // The corner radius drawn in `rect`: a capsule's is half its short side, a circle is
    // drawn in the largest centred square.
    CGFloat effectiveRadius(const CGRect& rect) const {
        CGFloat half = std::min(rect.size.width, rect.size.height) / 2;
        switch (kind) {
        case Kind::roundedRectangle: return std::clamp<CGFloat>(cornerRadius, 0, half);
        case Kind::capsule: return half;
        default: return 0;
        }
    }
    // The rectangle the shape fills within `rect`.
    CGRect drawnRect(const CGRect& rect) const {
        if (kind != Kind::circle) return rect;
        CGFloat side = std::min(rect.size.width, rect.size.height);
        return CGRect{{rect.origin.x + (rect.size.width - side) / 2, rect.origin.y + (rect.size.height - side) / 2},
                      {side, side}};
    }

    bool operator==(const ShapeGeometry&) const = default;
};

}  // namespace sys
