#pragma once

#include "System/UI/TextMeasurer.h"

namespace sys {

// A text measurer with round numbers, for layout without a toolkit: every character advances
// `advance` times the font size, a line is `lineSpacing` times the font size high. Words wrap
// at spaces; a word wider than the width is broken between characters.
class FixedAdvanceTextMeasurer : public TextMeasurer {
public:
    explicit FixedAdvanceTextMeasurer(CGFloat advance = 0.5, CGFloat lineSpacing = 1.25)
        : advance_(advance), lineSpacing_(lineSpacing) {}

    Result measure(const std::string& text, const Font::Resolved& font, std::optional<CGFloat> width,
                   std::optional<int> lineLimit) override;
    CGFloat lineHeight(const Font::Resolved& font) override { return font.size * lineSpacing_; }

private:
    CGFloat advance_;
    CGFloat lineSpacing_;
};

}  // namespace sys
