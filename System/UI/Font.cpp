/*
 * Fonts come from factories and are changed by modifiers that copy the font and set one field.
 * resolve() turns a font into the family, size, weight, design and italics that drawing uses, and
 * a text style's size wins over an explicit one.
 */
#include "System/UI/Font.h"

namespace sys {

Font Font::system(CGFloat size, FontWeight weight, FontDesign design) {
    Font font;
    font.size_ = size;
    font.weight_ = weight;
    font.design_ = design;
    return font;
}

// Only the design changes here; size and weight come from the style in resolve().
Font Font::system(TextStyle style, FontDesign design) {
    Font font(style);
    font.design_ = design;
    return font;
}

Font Font::custom(std::string family, CGFloat size) {
    Font font;
    font.family_ = std::move(family);
    font.size_ = size;
    return font;
}

Font Font::weight(FontWeight weight) const {
    Font font = *this;
    font.weight_ = weight;
    return font;
}

Font Font::italic() const {
    Font font = *this;
    font.italic_ = true;
    return font;
}

Font Font::monospaced() const {
    Font font = *this;
    font.design_ = FontDesign::monospaced;
    return font;
}

CGFloat Font::pointSize(TextStyle style) {
    // The desktop's text styles, in points.
    switch (style) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline: return 13;
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::subheadline: return 11;
    case TextStyle::footnote: return 10;
    case TextStyle::caption: return 10;
    case TextStyle::caption2: return 10;
    }
    // Reached only for a value outside the listed enumerators.
    return 13;
}

Font::Resolved Font::resolve() const {
    Resolved resolved;
    resolved.family = family_;
    resolved.size = style_ ? pointSize(*style_) : size_;
    // An unset style compares unequal to headline, so fonts without a style default to regular.
    // Font::headline() resolves to 13 points bold, and .weight(FontWeight::regular) on it gives
    // regular.
    FontWeight styleWeight = style_ == TextStyle::headline ? FontWeight::bold : FontWeight::regular;
    resolved.weight = weight_.value_or(styleWeight);
    resolved.design = design_;
    resolved.italic = italic_;
    return resolved;
}

}  // namespace sys
