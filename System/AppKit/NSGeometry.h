#pragma once

#include <algorithm>

#include "System/Graphics/Geometry.h"

namespace sys {

// The platform's names for the geometry types, and the few rectangle helpers windows and
// screens need. Coordinates are points with the origin at the bottom left, y growing upwards.
using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;

inline CGFloat minX(const CGRect& r) { return r.origin.x; }
inline CGFloat minY(const CGRect& r) { return r.origin.y; }
inline CGFloat maxX(const CGRect& r) { return r.origin.x + r.size.width; }
inline CGFloat maxY(const CGRect& r) { return r.origin.y + r.size.height; }

// The area two rectangles share; 0 when they do not overlap.
inline CGFloat intersectionArea(const CGRect& a, const CGRect& b) {
    CGFloat w = std::min(maxX(a), maxX(b)) - std::max(minX(a), minX(b));
    CGFloat h = std::min(maxY(a), maxY(b)) - std::max(minY(a), minY(b));
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace sys
