#pragma once

#include <vector>

#include "CorvaleKit/platform/Color.h"

namespace corvale {

// A point in a view's own square: (0, 0) top left, (1, 1) bottom right.
struct UnitPoint {
    double x = 0, y = 0;

    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    bool operator==(const UnitPoint&) const = default;
};

// A gradient along a line through the view, its colours spaced evenly from `startPoint` to
// `endPoint`. A value the view framework draws.
struct LinearGradient {
    std::vector<Color> colors;
    UnitPoint startPoint;
    UnitPoint endPoint;
};

}  // namespace corvale
