#pragma once

#include <optional>
#include <string>

#include "System/Graphics/Geometry.h"
#include "System/UI/Font.h"

namespace sys {

// Measures text for layout. The desktop host measures with its toolkit's text layout
// (shaping, fallback fonts, right-to-left runs), so what it draws is what was measured; the
// tests measure with fixed advances.
class TextMeasurer {
public:
    struct Result {
        CGSize size;
        int lines = 0;
        bool truncated = false;
    };

    virtual ~TextMeasurer() = default;

    // Without `width`, the text on its own lines (only its line breaks break it); with it, the
    // text wrapped at word boundaries to that width (a word wider than it broken where it
    // must). With `lineLimit`, at most that many lines, the last one cut with "…".
    virtual Result measure(const std::string& text, const Font::Resolved& font, std::optional<CGFloat> width,
                           std::optional<int> lineLimit) = 0;
    // The height of one line of the font.
    virtual CGFloat lineHeight(const Font::Resolved& font) = 0;
};

}  // namespace sys
