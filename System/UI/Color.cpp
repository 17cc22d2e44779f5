/*
 * Colours are shared, immutable Value records: a light and a dark RGBA, an optional desktop colour
 * and an opacity multiplier. Factories build a Value and hand it to the private constructor, which
 * also makes the Color a view whose shape node fills with a copy of the colour that is no view.
 * resolve() picks the scheme's RGBA, or converts the desktop colour under the matching appearance,
 * then scales its alpha by the multiplier.
 */
#include "System/UI/Color.h"

#include "System/AppKit/NSAppearance.h"
#include "System/AppKit/NSColor.h"
#include "System/AppKit/NSColorSpace.h"
#include "System/UI/detail/Nodes.h"

namespace sys {

// Desktop colours compare by pointer, so two desktop colours made separately are unequal even if
// they look alike.
struct Color::Value {
    RGBA light;
    RGBA dark;
    std::shared_ptr<NSColor> ns;
    CGFloat opacity = 1;

    bool operator==(const Value& other) const {
        return light == other.light && dark == other.dark && ns == other.ns && opacity == other.opacity;
    }
};

namespace {

RGBA rgb(std::uint32_t value, CGFloat alpha = 1) {
    auto byte = [value](int shift) { return static_cast<CGFloat>((value >> shift) & 0xFF) / 255.0; };
    return RGBA{byte(16), byte(8), byte(0), alpha};
}

}  // namespace

Color::Color() : Color(0, 0, 0, 0) {}

// The given opacity goes into both alpha components, and the multiplier stays 1.
Color::Color(CGFloat red, CGFloat green, CGFloat blue, CGFloat opacity)
    : Color(std::make_shared<Value>(Value{{red, green, blue, opacity}, {red, green, blue, opacity}, nullptr, 1})) {}

// Light and dark keep their defaults; resolve() overwrites them whenever a desktop colour is set.
Color::Color(std::shared_ptr<NSColor> color) : Color(std::make_shared<Value>(Value{{}, {}, std::move(color), 1})) {}

Color::Color(std::shared_ptr<const Value> value, bool asView) : value_(std::move(value)) {
    if (!asView) return;
    // The node fills with the colour; it keeps a copy that is no view, so no cycle forms.
    auto node = std::make_shared<detail::ShapeNode>();
    node->color.emplace(Color(value_, false));
    static_cast<View&>(*this) = View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

Color Color::pair(RGBA light, RGBA dark) { return Color(std::make_shared<Value>(Value{light, dark, nullptr, 1})); }

Color Color::hex(std::uint32_t value, CGFloat opacity) {
    RGBA c = rgb(value, opacity);
    return pair(c, c);
}

Color Color::clear() { return Color(0, 0, 0, 0); }
Color Color::black() { return Color(0, 0, 0, 1); }
Color Color::white() { return Color(1, 1, 1, 1); }
// The desktop's named colours, light and dark.
Color Color::gray() { return pair(rgb(0x8E8E93), rgb(0x8E8E93)); }
Color Color::red() { return pair(rgb(0xFF3B30), rgb(0xFF453A)); }
Color Color::orange() { return pair(rgb(0xFF9500), rgb(0xFF9F0A)); }
Color Color::yellow() { return pair(rgb(0xFFCC00), rgb(0xFFD60A)); }
Color Color::green() { return pair(rgb(0x34C759), rgb(0x30D158)); }
Color Color::blue() { return pair(rgb(0x007AFF), rgb(0x0A84FF)); }
Color Color::purple() { return pair(rgb(0xAF52DE), rgb(0xBF5AF2)); }
Color Color::pink() { return pair(rgb(0xFF2D55), rgb(0xFF375F)); }
Color Color::primary() { return pair(rgb(0x000000, 0.85), rgb(0xFFFFFF, 0.85)); }
Color Color::secondary() { return pair(rgb(0x000000, 0.5), rgb(0xFFFFFF, 0.55)); }
Color Color::accentColor() { return blue(); }

Color Color::opacity(CGFloat opacity) const {
    // Copies the shared Value so that other Colors using it keep their opacity. Calls compound:
    // opacity(0.5).opacity(0.5) resolves at a quarter of the base alpha.
    auto value = std::make_shared<Value>(*value_);
    value->opacity *= opacity;
    return Color(std::shared_ptr<const Value>(value));
}

RGBA Color::resolve(ColorScheme scheme) const {
    RGBA result = scheme == ColorScheme::dark ? value_->dark : value_->light;
    if (value_->ns) {
        // A desktop colour decides when drawn, under the scheme's appearance.
        auto appearance = NSAppearance::named(scheme == ColorScheme::dark ? NSAppearance::darkAqua : NSAppearance::aqua);
        std::shared_ptr<NSColor> converted;
        appearance->performAsCurrentDrawingAppearance([&] { converted = value_->ns->usingColorSpace(NSColorSpace::sRGB()); });
        CGFloat r = 0, g = 0, b = 0, a = 0;
        // A colour that cannot be converted to sRGB, or split into components, resolves to a
        // default RGBA before the multiplier is applied.
        if (converted && converted->getRed(&r, &g, &b, &a)) result = RGBA{r, g, b, a};
        else result = RGBA{};
    }
    result.alpha *= value_->opacity;
    return result;
}

// The same Value pointer is equal at once; otherwise the fields are compared.
bool Color::operator==(const Color& other) const { return value_ == other.value_ || *value_ == *other.value_; }

}  // namespace sys
