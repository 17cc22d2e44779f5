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

    // Whether `point` lies inside the shape drawn in `rect` (a continuous corner is tested
    // as its circular arc).
    bool contains(const CGRect& rect, CGPoint point) const {
        const CGRect r = drawnRect(rect);
        const CGFloat w = r.size.width, h = r.size.height;
        const CGFloat x = point.x - r.origin.x, y = point.y - r.origin.y;
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        if (kind == Kind::circle || kind == Kind::ellipse) {
            const CGFloat dx = (x - w / 2) / (w / 2), dy = (y - h / 2) / (h / 2);
            return dx * dx + dy * dy <= 1;
        }
        const CGFloat radius = effectiveRadius(r);
        if (radius <= 0) return true;
        // Only the corner squares cut anything away: there the point must be within the arc.
        const CGFloat cx = x < radius ? radius : (x > w - radius ? w - radius : x);
        const CGFloat cy = y < radius ? radius : (y > h - radius ? h - radius : y);
        const CGFloat dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy <= radius * radius;
    }

    bool operator==(const ShapeGeometry&) const = default;
};

}  // namespace sys
