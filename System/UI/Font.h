#pragma once

#include <optional>
#include <string>

#include "System/Graphics/Geometry.h"
#include "System/UI/Styles.h"

namespace sys {

// A font of the interface: a text style of the desktop (large title, body, footnote, ...) or
// the interface font at a size, with weight, design and italics. A value; the text measurer
// and the painter take its resolved form.
class Font {
public:
    enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

    // What drawing takes: an empty family is the desktop's interface font (the application
    // font of the toolkit).
    struct Resolved {
        std::string family;
        CGFloat size = 13;
        FontWeight weight = FontWeight::regular;
        FontDesign design = FontDesign::standard;
        bool italic = false;
        bool operator==(const Resolved&) const = default;
    };

    static Font largeTitle() { return Font(TextStyle::largeTitle); }
    static Font title() { return Font(TextStyle::title); }
    static Font title2() { return Font(TextStyle::title2); }
    static Font title3() { return Font(TextStyle::title3); }
    static Font headline() { return Font(TextStyle::headline); }
    static Font body() { return Font(TextStyle::body); }
    static Font callout() { return Font(TextStyle::callout); }
    static Font subheadline() { return Font(TextStyle::subheadline); }
    static Font footnote() { return Font(TextStyle::footnote); }
    static Font caption() { return Font(TextStyle::caption); }
    static Font caption2() { return Font(TextStyle::caption2); }
    // system(size:weight:design:): the interface font at that size.
    static Font system(CGFloat size, FontWeight weight = FontWeight::regular, FontDesign design = FontDesign::standard);
    static Font system(TextStyle style, FontDesign design = FontDesign::standard);
    // A named family at a size.
    static Font custom(std::string family, CGFloat size);

    Font bold() const { return weight(FontWeight::bold); }
    Font weight(FontWeight weight) const;
    Font italic() const;
    Font monospaced() const;

    // The size of a text style in points, and its weight (headline is bold).
    static CGFloat pointSize(TextStyle style);
    Resolved resolve() const;

    bool operator==(const Font&) const = default;

private:
    explicit Font(TextStyle style) : style_(style) {}
    Font() = default;

    std::optional<TextStyle> style_;
    CGFloat size_ = 13;
    std::string family_;
    std::optional<FontWeight> weight_;
    FontDesign design_ = FontDesign::standard;
    bool italic_ = false;
};

}  // namespace sys
