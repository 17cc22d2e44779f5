/*
 * Tests the colour helpers: sRGB colours from hex text, integer codes, byte components and grey
 * levels; hex text in three layouts; lightening, darkening, offsetting and HSB conversion; and
 * light/dark pairs. Every check reads colours back through drawn, which converts to sRGB,
 * optionally while a named appearance is current, so dynamic colours resolve at that moment. The
 * fixture starts each test with fresh user defaults, and the pair tests flip the kit's
 * color_scheme_light setting between draws, so the order of set, draw and reset calls in those
 * tests matters.
 */
#include "CorvaleKit/platform/NSColorExt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CorvaleKit/foundation/KitDefaults.h"
#include "tests/support/TempHome.h"

namespace {

using corvale::NSColorExt;
using sys::CGFloat;
using sys::NSAppearance;
using sys::NSColor;

struct RGBA {
    CGFloat r, g, b, a;
};

// The colour as drawn now (under `appearance` when given), in sRGB.
RGBA drawn(const NSColor& color, const char* appearance = nullptr) {
    // Starts every component at -1 so that a component getRed does not fill cannot pass as a real
    // colour.
    RGBA c{-1, -1, -1, -1};
    auto read = [&] { EXPECT_TRUE(color.usingColorSpace(sys::NSColorSpace::sRGB())->getRed(&c.r, &c.g, &c.b, &c.a)); };
    // performAsCurrentDrawingAppearance runs the read with that appearance current, so a dynamic
    // colour resolves for it; without one the read uses whatever appearance is current.
    if (appearance) NSAppearance::named(appearance)->performAsCurrentDrawingAppearance(read);
    else read();
    return c;
}

void expectBytes(const RGBA& c, std::uint32_t rgb, CGFloat alpha, const std::string& label) {
    // Channels are compared as byte levels: for rgb 0xFF8000 red must read 255, green 128 and blue
    // 0 after scaling by 255, while alpha is compared unscaled.
    EXPECT_NEAR(c.r * 255, (rgb >> 16) & 0xFF, 1e-6) << label;
    EXPECT_NEAR(c.g * 255, (rgb >> 8) & 0xFF, 1e-6) << label;
    EXPECT_NEAR(c.b * 255, rgb & 0xFF, 1e-6) << label;
    EXPECT_NEAR(c.a, alpha, 1e-9) << label;
}

void expectComponents(const RGBA& c, RGBA expected, const std::string& label) {
    EXPECT_NEAR(c.r, expected.r, 1e-9) << label;
    EXPECT_NEAR(c.g, expected.g, 1e-9) << label;
    EXPECT_NEAR(c.b, expected.b, 1e-9) << label;
    EXPECT_NEAR(c.a, expected.a, 1e-9) << label;
}

// Every test starts from fresh user defaults, where "color_scheme_light" reads false.
class NSColorExtTest : public corvale::test::TempHome {
protected:
    // Sets the kit setting that pair colours consult; true selects the light side, false the dark
    // one.
    static void useLightScheme(bool light) { corvale::KitDefaults::color_scheme_light().set(light); }
};

TEST_F(NSColorExtTest, hexTextIsReadAsTheLowest24Bits) {
    struct Case {
        const char* text;
        CGFloat alpha;
        std::uint32_t rgb;
        CGFloat expectedAlpha;
    };
    // The cases show the parse: one optional leading # is dropped, the rest must be all hex digits
    // and fit in 63 bits or the colour is black, and only the low 24 bits are kept, so "#12345678"
    // gives 0x345678. Alpha is clamped to 0...1: -1 gives 0 and 3 gives 1.
    const Case cases[] = {
        {"", 1, 0x000000, 1},
        {"#", 1, 0x000000, 1},
        {"#ff8000", 1, 0xFF8000, 1},
        {"FF8000", 1, 0xFF8000, 1},
        {"#12345678", 1, 0x345678, 1},
        {"#FFF", 1, 0x000FFF, 1},  // no short form
        {"0xFF0000", 1, 0x000000, 1},
        {"##FF0000", 1, 0x000000, 1},
        {"+FF0000", 1, 0x000000, 1},
        {"-FF0000", 1, 0x000000, 1},
        {"FF 00 00", 1, 0x000000, 1},
        {"7FFFFFFFFFFFFFFF", 1, 0xFFFFFF, 1},
        {"8000000000000000", 1, 0x000000, 1},  // beyond 63 bits
        {"#ff8000", -1, 0xFF8000, 0},
        {"#ff8000", 3, 0xFF8000, 1},
        {"#ff8000", 0.25, 0xFF8000, 0.25},
    };
    for (const auto& c : cases) {
        const auto color = NSColorExt::hex(c.text, c.alpha);
        // Every result is in sRGB, the black failure cases included.
        EXPECT_EQ(color->colorSpace(), sys::NSColorSpace::sRGB()) << c.text;
        expectBytes(drawn(*color), c.rgb, c.expectedAlpha, std::string("\"") + c.text + "\"");
    }
}

TEST_F(NSColorExtTest, integersAndGreys) {
    expectBytes(drawn(*NSColorExt::hexCode(0xFF8000, 0.5)), 0xFF8000, 0.5, "hexCode");
    // hexCode drops the bits above 24, and unlike hex it passes alpha 2 through unclamped.
    expectBytes(drawn(*NSColorExt::hexCode(0xAB123456, 2)), 0x123456, 2, "hexCode: high byte ignored, alpha as given");
    expectBytes(drawn(*NSColorExt::rgb(255, 128, 0)), 0xFF8000, 1, "rgb without alpha");
    expectBytes(drawn(*NSColorExt::rgb(1, 2, 3, 0.5)), 0x010203, 0.5, "rgb");
    // shadesOfGrey takes a byte level: 51 gives 0x333333 in all three channels.
    expectBytes(drawn(*NSColorExt::shadesOfGrey(51)), 0x333333, 1, "grey");
    expectBytes(drawn(*corvale::alpha(*NSColor::red(), 0.3)), 0xFF0000, 0.3, "alpha");
}

TEST_F(NSColorExtTest, textForms) {
    struct Case {
        const char* name;
        std::shared_ptr<NSColor> color;
        const char *hex, *subtitle, *exportSubtitle;
    };
    // The hex form is #RRGGBB with the alpha pair appended whenever alpha is not exactly 1, even
    // when it prints FF; the subtitle form puts that pair first; the export form is &H then a
    // transparency pair, blue, green and red, where alpha 1 gives 00, 0.5 gives 7F and 0 gives FF.
    // Components truncate: 0.5 gives 7F and 0.25 gives 3F.
    const Case cases[] = {
        {"opaque red", NSColor::colorWithRed(1, 0, 0, 1), "#FF0000", "#FF0000", "&H000000FF&"},
        {"red at half alpha", NSColor::colorWithRed(1, 0, 0, 0.5), "#FF00007F", "#7FFF0000", "&H7F0000FF&"},
        {"halves truncate", NSColor::colorWithRed(0.5, 0.25, 0, 1), "#7F3F00", "#7F3F00", "&H00003F7F&"},
        {"transparent blue", NSColor::colorWithRed(0, 0, 1, 0), "#0000FF00", "#000000FF", "&HFFFF0000&"},
        {"a grey converts to sRGB", NSColor::colorWithWhite(1, 1), "#FFFFFF", "#FFFFFF", "&H00FFFFFF&"},
        {"almost opaque is not opaque", NSColor::colorWithRed(0, 1, 0, 0.999), "#00FF00FF", "#FF00FF00",
         "&H0000FF00&"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(corvale::hexString(*c.color), c.hex) << c.name;
        EXPECT_EQ(corvale::hexStringSubtitle(*c.color), c.subtitle) << c.name;
        EXPECT_EQ(corvale::hexStringExportSubtitle(*c.color), c.exportSubtitle) << c.name;
    }
}

TEST_F(NSColorExtTest, shades) {
    const auto color = NSColor::colorWithRed(0.8, 0.2, 0.0, 0.5);
    // Lighter adds the amount to each component and stops at 1, keeping alpha: (0.8, 0.2, 0.0)
    // plus 0.5 gives (1.0, 0.7, 0.5). Darker subtracts and stops at 0, giving (0.3, 0.0, 0.0).
    expectComponents(drawn(*corvale::lighter(*color, 0.5)), {1.0, 0.7, 0.5, 0.5}, "lighter");
    expectComponents(drawn(*corvale::darker(*color, 0.5)), {0.3, 0.0, 0.0, 0.5}, "darker");
    const auto grey = NSColor::colorWithWhite(0.5, 1);
    // The expectation is built from the grey's own sRGB reading, so the check does not depend on
    // the exact converted values.
    const auto greyInSRGB = drawn(*grey);
    expectComponents(drawn(*corvale::lighter(*grey, 0.1)),
                     {greyInSRGB.r + 0.1, greyInSRGB.g + 0.1, greyInSRGB.b + 0.1, 1}, "a grey is shaded in sRGB");
    // An offset of 0.25 takes black to mid grey 0.5, and 1 reaches white and goes no further.
    expectComponents(drawn(*corvale::offset(*NSColor::black(), 0.25)), {0.5, 0.5, 0.5, 1}, "offset");
    expectComponents(drawn(*corvale::offset(*NSColor::black(), 1)), {1, 1, 1, 1}, "offset blends at most all the way");
}

TEST_F(NSColorExtTest, hueSaturationBrightness) {
    struct Case {
        std::shared_ptr<NSColor> color;
        corvale::HSBA expected;
    };
    // Hue is a fraction of a turn, so (0, 0.5, 1) gives 210/360; greys and black have hue and
    // saturation 0, and brightness equals the largest component.
    const Case cases[] = {
        {NSColor::colorWithRed(1, 0, 0, 1), {0, 1, 1, 1}},
        {NSColor::colorWithRed(0, 0.5, 1, 0.5), {210.0 / 360, 1, 1, 0.5}},
        {NSColor::colorWithRed(1, 0, 1, 1), {300.0 / 360, 1, 1, 1}},
        {NSColor::colorWithRed(0.5, 0.5, 0.5, 1), {0, 0, 0.5, 1}},
        {NSColor::colorWithRed(0, 0, 0, 1), {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const auto hsba = corvale::hsba(*c.color);
        const auto label = corvale::hexString(*c.color);
        EXPECT_NEAR(hsba.h, c.expected.h, 1e-9) << label;
        EXPECT_NEAR(hsba.s, c.expected.s, 1e-9) << label;
        EXPECT_NEAR(hsba.b, c.expected.b, 1e-9) << label;
        EXPECT_NEAR(hsba.a, c.expected.a, 1e-9) << label;
    }
}

TEST_F(NSColorExtTest, pairsFollowTheKitSettingNotTheSystemAppearance) {
    const auto red = NSColor::colorWithRed(1, 0, 0, 1), blue = NSColor::colorWithRed(0, 0, 1, 1);
    struct Case {
        const char* name;
        std::shared_ptr<NSColor> pair;
        std::uint32_t light, dark;
    };
    const Case cases[] = {
        {"two colours", NSColorExt::theme(red, blue), 0xFF0000, 0x0000FF},
        {"text and colour", NSColorExt::theme(std::string("#00ff00"), blue), 0x00FF00, 0x0000FF},
        {"two texts", NSColorExt::theme(std::string("#112233"), std::string("445566")), 0x112233, 0x445566},
        {"two codes", NSColorExt::theme(0x010203u, 0x040506u, 1.0), 0x010203, 0x040506},
    };
    for (const auto& c : cases) {
        // In each case the setting alone decides: false draws the dark side even under aqua, true
        // draws the light side even under darkAqua, and after reset the default draws as dark.
        useLightScheme(false);
        expectBytes(drawn(*c.pair, NSAppearance::aqua), c.dark, 1, std::string(c.name) + ": dark in a light system");
        expectBytes(drawn(*c.pair, NSAppearance::darkAqua), c.dark, 1, c.name);
        EXPECT_TRUE(NSColorExt::isDarkModeNow());
        useLightScheme(true);
        expectBytes(drawn(*c.pair, NSAppearance::darkAqua), c.light, 1, std::string(c.name) + ": light in a dark system");
        EXPECT_TRUE(corvale::isLightModeNow(*c.pair));
        corvale::KitDefaults::color_scheme_light().reset();
        expectBytes(drawn(*c.pair), c.dark, 1, std::string(c.name) + ": the default is dark");
    }
}

TEST_F(NSColorExtTest, aColourWithATextDarkSideIsChosenOnceWhenMade) {
    const auto red = NSColor::colorWithRed(1, 0, 0, 1);
    // Unlike the pairs above, this form settles on one side when it is made: made while the
    // setting is false it is the blue text colour, made while true it is red, and later changes to
    // the setting do not move it.
    const auto madeDark = NSColorExt::theme(red, "#0000ff");
    useLightScheme(true);
    const auto madeLight = NSColorExt::theme(red, "#0000ff");
    expectBytes(drawn(*madeDark), 0x0000FF, 1, "made while dark");
    expectBytes(drawn(*madeLight), 0xFF0000, 1, "made while light");
    useLightScheme(false);
    expectBytes(drawn(*madeLight), 0xFF0000, 1, "still what it was made with");
}

TEST_F(NSColorExtTest, aColourResolvedForAnAppearance) {
    const auto blue = NSColor::systemBlue();
    expectBytes(drawn(*corvale::resolvedColor(*blue, *NSAppearance::named(NSAppearance::aqua))), 0x007AFF, 1, "aqua");
    // resolvedColor pins the dynamic system colour to one appearance, so the dark result still
    // draws 0x0A84FF while aqua is current.
    const auto dark = corvale::resolvedColor(*blue, *NSAppearance::named(NSAppearance::darkAqua));
    expectBytes(drawn(*dark, NSAppearance::aqua), 0x0A84FF, 1, "fixed once resolved");
}

}  // namespace
