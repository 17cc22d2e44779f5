#pragma once

#include "System/Graphics/Geometry.h"

namespace sys {

// A colour ready to draw: sRGB components and alpha in 0...1.
struct RGBA {
    CGFloat red = 0;
    CGFloat green = 0;
    CGFloat blue = 0;
    CGFloat alpha = 0;

    RGBA withAlpha(CGFloat a) const { return {red, green, blue, a}; }
    bool operator==(const RGBA&) const = default;
};

}  // namespace sys
