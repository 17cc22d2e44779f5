#pragma once

#include <memory>

#include "System/UI/DisplayList.h"
#include "System/UI/Styles.h"
#include "System/UI/View.h"

namespace sys {

class NSColor;

// A colour, and a view that fills what it is given with it. Fixed colours, colours with a
// light and a dark value (the platform's named colours: blue is #007AFF in light, #0A84FF
// in dark), and the desktop's own colours (an NSColor, resolved when drawn, so a dynamic
// colour decides then).
class Color : public View {
public:
    // Clear.
    Color();
    // sRGB components and opacity in 0...1.
    Color(CGFloat red, CGFloat green, CGFloat blue, CGFloat opacity = 1);
    // Color(nsColor:).
    explicit Color(std::shared_ptr<NSColor> color);
    // A colour with a value for each colour scheme.
    static Color pair(RGBA light, RGBA dark);
    static Color hex(std::uint32_t rgb, CGFloat opacity = 1);

    static Color clear();
    static Color black();
    static Color white();
    static Color gray();
    static Color red();
    static Color orange();
    static Color yellow();
    static Color green();
    static Color blue();
    static Color purple();
    static Color pink();
    // The label colour (black or white at 85 %) and the secondary one.
    static Color primary();
    static Color secondary();
    static Color accentColor();

    // The same colour at `opacity` times its own alpha.
    Color opacity(CGFloat opacity) const;
    RGBA resolve(ColorScheme scheme) const;

    bool operator==(const Color& other) const;

private:
    struct Value;
    Color(std::shared_ptr<const Value> value, bool asView = true);
    std::shared_ptr<const Value> value_;
};

}  // namespace sys
