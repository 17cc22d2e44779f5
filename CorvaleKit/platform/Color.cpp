/*
 * Implements Color as a wrapper around an interface colour. Every constructor substitutes clear
 * for null, so nsColor() always returns a non-null pointer, and resolved() converts to sRGB anew
 * on each call.
 */
#include "CorvaleKit/platform/Color.h"

namespace corvale {

Color::Color() : color_(sys::NSColor::clear()) {}

Color::Color(std::shared_ptr<sys::NSColor> nsColor)
    : color_(nsColor ? std::move(nsColor) : sys::NSColor::clear()) {}

Color Color::sRGB(double red, double green, double blue, double opacity) {
    return Color(sys::NSColor::colorWithSRGBRed(red, green, blue, opacity));
}

Color Color::clear() { return Color(sys::NSColor::clear()); }
Color Color::white() { return Color(sys::NSColor::white()); }
Color Color::black() { return Color(sys::NSColor::black()); }

std::optional<Color::Components> Color::resolved() const {
    const auto srgb = color_->usingColorSpace(sys::NSColorSpace::sRGB());
    Components c;
    // Null when the colour cannot be converted to sRGB or its components cannot be read.
    if (!srgb || !srgb->getRed(&c.red, &c.green, &c.blue, &c.opacity)) return std::nullopt;
    return c;
}

}  // namespace corvale
