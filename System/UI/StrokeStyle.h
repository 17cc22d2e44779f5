#pragma once

#include <vector>

#include "System/Graphics/Geometry.h"

namespace sys {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

// How an outline is stroked (the platform's defaults: width 1, butt caps, miter joins,
// miter limit 10, no dash).
struct StrokeStyle {
    CGFloat lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    CGFloat miterLimit = 10;
    std::vector<CGFloat> dash;
    CGFloat dashPhase = 0;

    bool operator==(const StrokeStyle&) const = default;
};

}  // namespace sys
