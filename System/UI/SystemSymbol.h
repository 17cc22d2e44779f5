#pragma once

#include <optional>
#include <string>

#include "System/Graphics/Geometry.h"

namespace sys {

// The symbols of the desktop's symbol set that are drawn as outlines of their own (the painter
// holds them), the way the platform draws its symbols: sharp at any size, in the foreground
// colour, not hanging on a font that may lack the character.
class SystemSymbol {
public:
    // The symbol's width for a height of 1; none for a name drawn as a font's glyph instead.
    static std::optional<CGFloat> aspectRatio(const std::string& name);
    // The natural height beside text of `pointSize`: a little taller than the letters.
    static CGFloat height(CGFloat pointSize) { return pointSize * 1.1; }
};

}  // namespace sys
