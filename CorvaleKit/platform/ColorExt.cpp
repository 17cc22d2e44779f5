/*
 * Builds kit colours from hex and ASS text, random values and light/dark pairs, and converts
 * colours back to ASS text. The shared system background is created lazily on the first KSysBG
 * read and can be replaced with setKSysBG. Both paths lock the same mutex, so a read never
 * overlaps a write.
 */
#include "CorvaleKit/platform/ColorExt.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>

#include "CorvaleKit/foundation/RandKit.h"
#include "System/Foundation/StringUnicode.h"

namespace corvale {

namespace {

struct SharedBackground {
    std::mutex mutex;
    std::optional<Color> color;
};

SharedBackground& sharedBackground() {
    static SharedBackground background;
    return background;
}

}  // namespace

Color ColorExt::hex(std::string_view text) {
    static const auto ends = sys::CharacterSet::alphanumerics().inverted();
    // Characters that are not alphanumeric are trimmed from both ends, so a leading "#" is
    // dropped.
    const auto trimmed = sys::trimmingCharacters(text, ends);
    // Leading hexadecimal digits; none reads as 0.
    std::uint64_t value = 0;
    // Parsing stops at the first non-hex character; the value stays 0 if none is read.
    std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value, 16);
    // A length other than 3, 6 or 8 keeps these defaults: red, green and alpha of 1/255 and zero
    // blue.
    std::uint64_t a = 1, r = 1, g = 1, b = 0;
    switch (sys::characterCount(trimmed)) {
        // Each digit is repeated: "f80" gives r = 15 * 17 = 255, g = 8 * 17 = 136, b = 0.
        case 3: a = 255, r = (value >> 8) * 17, g = ((value >> 4) & 0xF) * 17, b = (value & 0xF) * 17; break;
        case 6: a = 255, r = value >> 16, g = (value >> 8) & 0xFF, b = value & 0xFF; break;
        // The eight-digit form puts alpha first, then red, green and blue.
        case 8: a = value >> 24, r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF; break;
        default: break;
    }
    return Color::sRGB(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

Color ColorExt::parseAssColor(std::string_view text) {
    // Every "&H" is removed, wherever it appears.
    std::string rest = sys::replacingOccurrences(text, "&H", "");
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.erase(0, 1);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, 16);
    // Nothing but digits, within 32 bits; minus only before zero.
    if (rest.empty() || error != std::errc() || end != rest.data() + rest.size() || (negative && value != 0))
        return Color::clear();
    auto byte = [value](int shift) { return static_cast<double>((value >> shift) & 0xFF); };
    // The bytes run alpha, blue, green, red from the high end, and alpha means transparency, so it
    // is inverted. &H80FF0000 gives blue 1 and opacity 1 - 128/255, about 0.5.
    return Color::sRGB(byte(0) / 255, byte(8) / 255, byte(16) / 255, 1 - byte(24) / 255);
}

Color ColorExt::random() {
    // Each component comes from RandKit::getDouble(1), and the opacity is always 1.
    return Color::sRGB(RandKit::getDouble(1), RandKit::getDouble(1), RandKit::getDouble(1), 1);
}

Color ColorExt::lightDark(NSColorPtr light, NSColorPtr dark) {
    return Color(NSColorExt::theme(std::move(light), std::move(dark)));
}

Color ColorExt::lightDark(std::string_view light, NSColorPtr dark) {
    return lightDark(NSColorExt::hex(light, 1.0), std::move(dark));
}

Color ColorExt::lightDark(NSColorPtr light, std::string_view dark) {
    return lightDark(std::move(light), NSColorExt::hex(dark, 1.0));
}

Color ColorExt::lightDark(std::string_view light, std::string_view dark) {
    return lightDark(NSColorExt::hex(light, 1.0), NSColorExt::hex(dark, 1.0));
}

Color ColorExt::lightSC(const Color& light, const Color& dark) { return lightDark(light.nsColor(), dark.nsColor()); }

Color ColorExt::KSysBG() {
    auto& shared = sharedBackground();
    std::lock_guard lock(shared.mutex);
    // The default pair is made on the first read when nothing has been set.
    if (!shared.color) shared.color = lightDark(NSColorExt::hex("#cccccc", 1.0), sys::NSColor::black());
    return *shared.color;
}

void ColorExt::setKSysBG(Color color) {
    auto& shared = sharedBackground();
    std::lock_guard lock(shared.mutex);
    shared.color = std::move(color);
}

Color ColorExt::controlBackgroundColor() {
    // Built once, on first call, and shared by every later call.
    static const Color color(sys::NSColor::controlBackgroundColor());
    return color;
}

std::string toASSColor(const Color& color) {
    const auto srgb = color.nsColor()->usingColorSpace(sys::NSColorSpace::sRGB());
    CGFloat r = 0, g = 0, b = 0, a = 0;
    // A colour with no sRGB form is written as all-zero bytes.
    if (!srgb || !srgb->getRed(&r, &g, &b, &a)) return "&H00000000";
    // An sRGB colour keeps components outside 0...1 as given; a byte cannot.
    auto byte = [](CGFloat component) {
        return static_cast<unsigned>(std::clamp(component * 255, 0.0, 255.0));
    };
    char text[16];
    // Transparency comes first, then blue, green and red: opaque red gives &H000000FF.
    std::snprintf(text, sizeof text, "&H%02X%02X%02X%02X", byte(1 - a), byte(b), byte(g), byte(r));
    return text;
}

LinearGradient linearGradient(const Color& color) {
    const auto& base = color.nsColor();
    auto top = base->blended(0.12, *sys::NSColor::white());
    // When blending yields null, the plain colour is used at both ends.
    return {{color, top ? Color(top) : color}, UnitPoint::bottom(), UnitPoint::top()};
}

}  // namespace corvale
