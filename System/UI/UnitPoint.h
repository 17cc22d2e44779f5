#pragma once

#include "System/Graphics/Geometry.h"

namespace sys {

// A point in a view's own unit square: (0, 0) top leading, (1, 1) bottom trailing.
struct UnitPoint {
    CGFloat x = 0.5;
    CGFloat y = 0.5;

    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }

    bool operator==(const UnitPoint&) const = default;
};

}  // namespace sys
