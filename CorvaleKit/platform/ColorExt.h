#pragma once

#include <string>
#include <string_view>

#include "CorvaleKit/platform/Color.h"
#include "CorvaleKit/platform/LinearGradient.h"
#include "CorvaleKit/platform/NSColorExt.h"

namespace corvale {

// The kit's colour vocabulary on view colours. Light/dark pairs wrap the interface pairs of
// NSColorExt: the kit setting "color_scheme_light" picks their side at every resolution.
struct ColorExt {
    ColorExt() = delete;

    // Color(hex:): the text without its non-alphanumeric ends, read as hexadecimal digits
    // up to the first other character; by its length, 3 (RGB, one digit each), 6 (RRGGBB) or
    // 8 (AARRGGBB). Any other length gives red 1/255, green 1/255, blue 0 at opacity 1/255.
    static Color hex(std::string_view text);
    // Subtitle colour notation "&HTTBBGGRR" (transparency, blue, green, red): every "&H"
    // removed, the rest a hexadecimal number within 32 bits (an optional sign); anything
    // else, a closing "&" included, gives clear.
    static Color parseAssColor(std::string_view text);
    // Random red, green and blue, opaque.
    static Color random();

    // Color(light:dark:): a pair; text sides are read with NSColorExt::hex(_, 1) once, here.
    static Color lightDark(NSColorPtr light, NSColorPtr dark);
    static Color lightDark(std::string_view light, NSColorPtr dark);
    static Color lightDark(NSColorPtr light, std::string_view dark);
    static Color lightDark(std::string_view light, std::string_view dark);
    // Color(lightSC:darkSC:).
    static Color lightSC(const Color& light, const Color& dark);

    // The kit's background: light "#cccccc", dark black, made at the first read. Setting it
    // replaces it for the whole process.
    static Color KSysBG();
    static void setKSysBG(Color color);
    // The system's control background, which follows the system appearance itself.
    static Color controlBackgroundColor();
};

// "&HTTBBGGRR" from the sRGB bytes (component x 255, truncated); "&H00000000" when the colour
// has no sRGB form.
std::string toASSColor(const Color& color);
// From the bottom up: the colour, then the colour blended with white at 0.12.
LinearGradient linearGradient(const Color& color);

}  // namespace corvale
