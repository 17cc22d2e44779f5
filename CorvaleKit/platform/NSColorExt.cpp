/*
 * Implements the colour helpers declared in NSColorExt.h: constructors from bytes, hex text and
 * packed integers, theme colours whose provider reads the kit setting at each resolution, hex text
 * forms, and HSB decomposition. Theme pairs go through schemeColor, which wraps a side chooser in
 * a dynamic named colour. Text output goes through textBytes, which converts the colour to sRGB
 * and truncates each component to a byte, and then through format.
 */
#include "CorvaleKit/platform/NSColorExt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "CorvaleKit/foundation/KitDefaults.h"

namespace corvale {

namespace {

// Read on each call, so a changed setting takes effect at the next resolution.
bool lightScheme() { return KitDefaults::color_scheme_light().value(); }

// A dynamic colour whose provider asks `side` which colour the setting picks now.
template <class Side>
NSColorPtr schemeColor(Side side) {
    // The appearance passed in is ignored; only the kit setting picks the side.
    return sys::NSColor::colorWithName(std::nullopt, [side = std::move(side)](const sys::NSAppearance&) {
        return side(lightScheme());
    });
}

// The colour's sRGB form: itself when it already is one, opaque white when it has none.
NSColorPtr srgbOrWhite(const sys::NSColor& color) {
    const auto srgb = sys::NSColorSpace::sRGB();
    // Returns the colour's own shared pointer, cast from const, so no new colour is made for one
    // already in sRGB.
    if (color.colorSpace() == srgb) return std::const_pointer_cast<sys::NSColor>(color.shared_from_this());
    if (auto converted = color.usingColorSpace(srgb)) return converted;
    return sys::NSColor::colorWithSRGBRed(1, 1, 1, 1);
}

struct Bytes {
    // transparency is 1 - alpha as a byte, used only by the export form.
    long red, green, blue, alpha, transparency;
    bool opaque;
};

Bytes textBytes(const sys::NSColor& color) {
    // The components start at 1 to match the white fallback.
    CGFloat r = 1, g = 1, b = 1, a = 1;
    srgbOrWhite(color)->getRed(&r, &g, &b, &a);
    // Multiplying by 255.999999 maps 1.0 to 255 and 0.5 to 127, so each byte covers about 1/256 of
    // the range.
    auto byte = [](CGFloat component) { return static_cast<long>(component * 255.999999); };
    // opaque needs alpha to be exactly 1.0: alpha 0.999 takes the long form even though its byte
    // is 255.
    return {byte(r), byte(g), byte(b), byte(a), byte(1 - a), a == 1.0};
}

std::string format(const char* pattern, long a, long b, long c, long d = 0) {
    char text[80];
    // All four values are always passed; a pattern that reads three ignores the last, as printf
    // allows.
    std::snprintf(text, sizeof text, pattern, static_cast<unsigned long>(a), static_cast<unsigned long>(b),
                  static_cast<unsigned long>(c), static_cast<unsigned long>(d));
    return text;
}

}  // namespace

NSColorPtr NSColorExt::rgb(int red, int green, int blue, std::optional<CGFloat> alpha) {
    return sys::NSColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, alpha.value_or(1.0));
}

NSColorPtr NSColorExt::hex(std::string_view hex, CGFloat alpha) {
    // Only one leading '#' is removed.
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    // The six zeros make the empty text read as 0 and put any sign where no number allows it.
    const std::string digits = "000000" + std::string(hex);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // Example: "#1A2B3C" reads as 0x1A2B3C, giving red 0x1A/255, green 0x2B/255 and blue 0x3C/255.
    if (error != std::errc() || end != digits.data() + digits.size()) value = 0;
    // Bits above 24 are masked off: "1FF0000" gives red 0xFF, green 0 and blue 0.
    return sys::NSColor::colorWithRed(static_cast<CGFloat>((value >> 16) & 0xFF) / 255.0,
                                      static_cast<CGFloat>((value >> 8) & 0xFF) / 255.0,
                                      static_cast<CGFloat>(value & 0xFF) / 255.0, std::clamp(alpha, 0.0, 1.0));
}

// alpha is passed through unclamped, unlike in hex.
NSColorPtr NSColorExt::hexCode(std::uint32_t hexCode, double alpha) {
    return sys::NSColor::colorWithRed(((hexCode >> 16) & 0xFF) / 255.0, ((hexCode >> 8) & 0xFF) / 255.0,
                                      (hexCode & 0xFF) / 255.0, alpha);
}

NSColorPtr NSColorExt::shadesOfGrey(int value) {
    return sys::NSColor::colorWithRed(value / 255.0, value / 255.0, value / 255.0, 1.0);
}

// Both colours are held for the life of the result, and one is picked afresh at each resolution.
NSColorPtr NSColorExt::theme(NSColorPtr light, NSColorPtr dark) {
    return schemeColor([light = std::move(light), dark = std::move(dark)](bool isLight) {
        return isLight ? light : dark;
    });
}

// The text side is parsed at each resolution that picks it, not once.
NSColorPtr NSColorExt::theme(std::string light, NSColorPtr dark) {
    return schemeColor([light = std::move(light), dark = std::move(dark)](bool isLight) {
        return isLight ? hex(light, 1.0) : dark;
    });
}

NSColorPtr NSColorExt::theme(std::string light, std::string dark) {
    return schemeColor([light = std::move(light), dark = std::move(dark)](bool isLight) {
        return hex(isLight ? light : dark, 1.0);
    });
}

// Resolved once, now, so later changes to the setting do not affect the result.
NSColorPtr NSColorExt::theme(NSColorPtr light, std::string_view dark) {
    return lightScheme() ? light : hex(dark, 1.0);
}

// Both packed colours share one alpha and form a dynamic pair.
NSColorPtr NSColorExt::theme(std::uint32_t lightHexCode, std::uint32_t darkHexCode, double alpha) {
    return theme(hexCode(lightHexCode, alpha), hexCode(darkHexCode, alpha));
}

bool NSColorExt::isDarkModeNow() { return !lightScheme(); }

NSColorPtr alpha(const sys::NSColor& color, CGFloat alpha) { return color.withAlphaComponent(alpha); }

std::string hexString(const sys::NSColor& color) {
    const auto c = textBytes(color);
    // Example: sRGB (1, 0.5, 0) with alpha 0.5 gives "#FF7F007F".
    if (c.opaque) return format("#%02lX%02lX%02lX", c.red, c.green, c.blue);
    return format("#%02lX%02lX%02lX%02lX", c.red, c.green, c.blue, c.alpha);
}

std::string hexStringSubtitle(const sys::NSColor& color) {
    const auto c = textBytes(color);
    if (c.opaque) return format("#%02lX%02lX%02lX", c.red, c.green, c.blue);
    // The same colour gives "#7FFF7F00" here, with alpha leading.
    return format("#%02lX%02lX%02lX%02lX", c.alpha, c.red, c.green, c.blue);
}

std::string hexStringExportSubtitle(const sys::NSColor& color) {
    const auto c = textBytes(color);
    if (c.opaque) return format("&H00%02lX%02lX%02lX&", c.blue, c.green, c.red);
    // The same colour gives "&H7F007FFF&": transparency byte 7F, then blue 00, green 7F and red
    // FF.
    return format("&H%02lX%02lX%02lX%02lX&", c.transparency, c.blue, c.green, c.red);
}

NSColorPtr lighter(const sys::NSColor& color, CGFloat componentDelta) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    // getRed fails for a colour outside an RGB space, so the sRGB conversion is tried next.
    if (!color.getRed(&r, &g, &b, &a)) {
        // A gray or other non-RGB colour: its sRGB form, as the text forms read it.
        const auto srgb = color.usingColorSpace(sys::NSColorSpace::sRGB());
        if (!srgb || !srgb->getRed(&r, &g, &b, &a))
            return std::const_pointer_cast<sys::NSColor>(color.shared_from_this());
    }
    // Example: with delta 0.2, a component of 0.9 becomes 1.0 after clamping and 0.1 becomes 0.3.
    auto shade = [componentDelta](CGFloat component) { return std::clamp(component + componentDelta, 0.0, 1.0); };
    return sys::NSColor::colorWithRed(shade(r), shade(g), shade(b), a);
}

NSColorPtr darker(const sys::NSColor& color, CGFloat componentDelta) { return lighter(color, -componentDelta); }

NSColorPtr offset(const sys::NSColor& color, CGFloat by) {
    // Example: by 0.25 blends at fraction 0.5 toward white; when blending yields nothing, the
    // colour comes back unchanged.
    if (auto blended = color.blended(2 * by, *sys::NSColor::white())) return blended;
    return std::const_pointer_cast<sys::NSColor>(color.shared_from_this());
}

HSBA hsba(const sys::NSColor& color) {
    const auto srgb = color.usingColorSpace(sys::NSColorSpace::sRGB());
    CGFloat r = 0, g = 0, b = 0, a = 0;
    if (!srgb || !srgb->getRed(&r, &g, &b, &a)) return {};
    const CGFloat high = std::max({r, g, b}), low = std::min({r, g, b}), range = high - low;
    // Brightness is the largest component, and saturation is the spread divided by it, which is 0
    // for black.
    HSBA result{0, high > 0 ? range / high : 0, high, a};
    if (range > 0) {
        // Hue is counted in sixths of the circle, from whichever component is largest. Example:
        // (1, 0.5, 0) has high r and range 1, so sixths is 0.5 and h is 1/12.
        CGFloat sixths = high == r ? (g - b) / range : high == g ? 2 + (b - r) / range : 4 + (r - g) / range;
        // Negative when red is highest and blue exceeds green: (1, 0, 0.5) gives -0.5, which wraps
        // to 5.5.
        if (sixths < 0) sixths += 6;
        result.h = sixths / 6;
    }
    return result;
}

// The colour argument is not read.
bool isLightModeNow(const sys::NSColor&) { return lightScheme(); }

NSColorPtr resolvedColor(const sys::NSColor& color, const sys::NSAppearance& appearance) {
    std::optional<sys::CGColor> drawn;
    // cgColor is read while the appearance is current, so a dynamic colour resolves for that
    // appearance; if the block never ran, cgColor is read outside it.
    appearance.performAsCurrentDrawingAppearance([&] { drawn = color.cgColor(); });
    return sys::NSColor::colorWithCGColor(drawn ? *drawn : color.cgColor());
}

}  // namespace corvale
