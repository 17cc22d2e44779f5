#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "System/AppKit/NSAppearance.h"
#include "System/AppKit/NSColor.h"

namespace corvale {

using NSColorPtr = std::shared_ptr<sys::NSColor>;
using sys::CGFloat;

// The kit's colour vocabulary on interface colours: hexadecimal text in and out, packed
// integers, shades, and light/dark pairs whose side the kit setting "color_scheme_light"
// chooses each time the colour is drawn (the light side when true, the dark side otherwise),
// whatever the system's appearance.
//
// Initialisers and static members live in NSColorExt; members of a colour are the free
// functions below it.
struct NSColorExt {
    NSColorExt() = delete;

    // The sRGB colour of the bytes (each / 255); no alpha means 1.
    static NSColorPtr rgb(int red, int green, int blue, std::optional<CGFloat> alpha = std::nullopt);
    // NSColor(hex:alpha:): one leading "#" dropped, then the lowest 24 bits of the hexadecimal
    // number as red, green, blue ("#FFF" is 0x000FFF, no short form). Unreadable text (any
    // other character, a sign, more than 63 bits) is black. Alpha is clamped to 0...1.
    static NSColorPtr hex(std::string_view hex, CGFloat alpha);
    // NSColor(hexCode:alpha:): red in bits 16-23, green 8-15, blue 0-7; alpha as given.
    static NSColorPtr hexCode(std::uint32_t hexCode, double alpha);
    static NSColorPtr shadesOfGrey(int value);

    // Light/dark pairs: each side chosen by "color_scheme_light" at every resolution. A text
    // side is read with hex(_, 1) at every resolution that picks it.
    static NSColorPtr theme(NSColorPtr light, NSColorPtr dark);
    static NSColorPtr theme(std::string light, NSColorPtr dark);
    static NSColorPtr theme(std::string light, std::string dark);
    // Not a pair: the side the setting picks now, as a plain colour.
    static NSColorPtr theme(NSColorPtr light, std::string_view dark);
    static NSColorPtr theme(std::uint32_t lightHexCode, std::uint32_t darkHexCode, double alpha);

    // Not "color_scheme_light".
    static bool isDarkModeNow();
};

// The colour at another alpha.
NSColorPtr alpha(const sys::NSColor& color, CGFloat alpha);

// Text forms, from the sRGB bytes (component x 255.999999, truncated; a colour without sRGB
// form reads as opaque white). Only alpha exactly 1 takes the short form.
// "#RRGGBB", else "#RRGGBBAA".
std::string hexString(const sys::NSColor& color);
// "#RRGGBB", else "#AARRGGBB".
std::string hexStringSubtitle(const sys::NSColor& color);
// "&H00BBGGRR&", else "&HTTBBGGRR&" with the transparency (1 - alpha) first.
std::string hexStringExportSubtitle(const sys::NSColor& color);

// Red, green and blue each moved by the delta and clamped to 0...1, alpha kept; the colour
// itself when it has no RGB components even in sRGB.
NSColorPtr lighter(const sys::NSColor& color, CGFloat componentDelta);
NSColorPtr darker(const sys::NSColor& color, CGFloat componentDelta);
// Blended with white at twice the fraction.
NSColorPtr offset(const sys::NSColor& color, CGFloat by);

struct HSBA {
    CGFloat h = 0, s = 0, b = 0, a = 0;
};
// Hue (0...1, red at 0), saturation, brightness and alpha of the sRGB colour; zeros when it
// has no sRGB form.
HSBA hsba(const sys::NSColor& color);

// "color_scheme_light".
bool isLightModeNow(const sys::NSColor& color);
// The colour as drawn under `appearance`, as a fixed colour.
NSColorPtr resolvedColor(const sys::NSColor& color, const sys::NSAppearance& appearance);

}  // namespace corvale
