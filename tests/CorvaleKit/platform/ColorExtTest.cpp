/*
 * Tests the colour helpers: hex parsing by text length, the "&H" subtitle notation both ways, and
 * light/dark pairs. The pairs pick their side from the kit's color_scheme_light default, not the
 * system appearance. The tests also cover the replaceable kit background, the control background,
 * gradients and random colours. Expected values are built with bytes() and compared after
 * resolution within 1e-9. Tests that flip the scheme set it back before the next case reads it.
 */
#include "CorvaleKit/platform/ColorExt.h"

#include <gtest/gtest.h>

#include <string>

#include "CorvaleKit/foundation/KitDefaults.h"
#include "tests/support/TempHome.h"

namespace {

using corvale::Color;
using corvale::ColorExt;
using Components = Color::Components;
using sys::NSAppearance;

// Converts 0–255 channel values to fractions: 128 becomes about 0.502.
Components bytes(double red, double green, double blue, double opacity) {
    return {red / 255, green / 255, blue / 255, opacity / 255};
}

// The ASSERT ends only this helper on a colour that does not resolve; the calling test goes on.
void expectColor(const Color& color, const Components& expected, const std::string& label) {
    const auto c = color.resolved();
    ASSERT_TRUE(c) << label;
    EXPECT_NEAR(c->red, expected.red, 1e-9) << label;
    EXPECT_NEAR(c->green, expected.green, 1e-9) << label;
    EXPECT_NEAR(c->blue, expected.blue, 1e-9) << label;
    EXPECT_NEAR(c->opacity, expected.opacity, 1e-9) << label;
}

// Resolves the colour while the named system appearance is current, to show whether that
// appearance changes the result.
Components under(const char* appearance, const Color& color) {
    Components c;
    NSAppearance::named(appearance)->performAsCurrentDrawingAppearance([&] { c = *color.resolved(); });
    return c;
}

class ColorExtTest : public corvale::test::TempHome {
protected:
    // Writes the kit setting that the pairs read each time they resolve.
    static void useLightScheme(bool light) { corvale::KitDefaults::color_scheme_light().set(light); }
};

TEST_F(ColorExtTest, hexTextByItsLength) {
    struct Case {
        const char* text;
        Components expected;
    };
    // Three digits are doubled (#1a2 to 11 AA 22), six are RGB, and eight are ARGB, so 80FF0000 is
    // red at alpha 128. Surrounding whitespace is ignored. Lengths of 0, 5 and 9 all give the same
    // fallback, bytes(1, 1, 0, 1).
    const Case cases[] = {
        {"#FFF", bytes(255, 255, 255, 255)},
        {"#1a2", bytes(0x11, 0xAA, 0x22, 255)},
        {"ff8000", bytes(255, 128, 0, 255)},
        {"  #ff8000 \n", bytes(255, 128, 0, 255)},
        {"80FF0000", bytes(255, 0, 0, 128)},
        {"12345", bytes(1, 1, 0, 1)},
        {"", bytes(1, 1, 0, 1)},
        {"#12345678", bytes(0x34, 0x56, 0x78, 0x12)},
        {"#ff00zz", bytes(0, 255, 0, 255)},  // six characters, read up to the first non-digit
        {"0x1234", bytes(0, 0, 0, 255)},     // the x stops the number at 0
        {"#FFFFFFFFF", bytes(1, 1, 0, 1)},   // nine characters
    };
    for (const auto& c : cases) expectColor(ColorExt::hex(c.text), c.expected, std::string("\"") + c.text + "\"");
}

TEST_F(ColorExtTest, subtitleNotationBothWays) {
    // The output is AABBGGRR with the first byte as transparency, 255 × (1 − opacity), truncated.
    // Opacity 0.5 gives 127.5, written as 7F, and blue lands in the BB slot.
    EXPECT_EQ(corvale::toASSColor(Color::sRGB(0, 0, 1, 1)), "&H00FF0000");
    EXPECT_EQ(corvale::toASSColor(Color::sRGB(1, 0, 0, 0.5)), "&H7F0000FF");
    EXPECT_EQ(corvale::toASSColor(Color::sRGB(0.5, 0.5, 0.5, 1)), "&H007F7F7F");
    // Channels outside 0–1 are clamped: 1.5 becomes FF and −0.5 becomes 00.
    EXPECT_EQ(corvale::toASSColor(Color::sRGB(1.5, -0.5, 0, 1)), "&H000000FF") << "bytes stay bytes";
    EXPECT_EQ(corvale::toASSColor(Color(sys::NSColor::colorWithWhite(1, 1))), "&H00FFFFFF");

    struct Case {
        const char* text;
        Components expected;
    };
    // On input, 80 transparency gives opacity 1 − 128/255. The prefix is optional and a doubled
    // "&H" is accepted, and so is a sign that leaves a value in range. Anything else gives all
    // zeros: lower case, a trailing "&", an empty text, a space, or nine digits, which do not fit
    // 32 bits.
    const Case cases[] = {
        {"&H00FF0000", {0, 0, 1, 1}},
        {"&H80000000", {0, 0, 0, 1 - 128.0 / 255}},
        {"&H000000FF", {1, 0, 0, 1}},
        {"&h000000FF", {0, 0, 0, 0}},  // only "&H" is notation
        {"00FF0000", {0, 0, 1, 1}},
        {"&H&H00FF0000", {0, 0, 1, 1}},
        {"+FF", {1, 0, 0, 1}},
        {"-0", {0, 0, 0, 1}},
        {"-FF", {0, 0, 0, 0}},
        {"&H00FF0000&", {0, 0, 0, 0}},
        {"&H", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"&H1FFFFFFFF", {0, 0, 0, 0}},
        {"&H 00FF0000", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) expectColor(ColorExt::parseAssColor(c.text), c.expected, std::string("\"") + c.text + "\"");
    // Blue written out and read back must come back as blue.
    expectColor(ColorExt::parseAssColor(corvale::toASSColor(Color::sRGB(0, 0, 1, 1))), {0, 0, 1, 1}, "round trip");
}

TEST_F(ColorExtTest, pairsPickTheirSideAtEachResolution) {
    const auto red = sys::NSColor::colorWithRed(1, 0, 0, 1), blue = sys::NSColor::colorWithRed(0, 0, 1, 1);
    struct Case {
        const char* name;
        Color pair;
        Components light, dark;
    };
    const Case cases[] = {
        {"two colours", ColorExt::lightDark(red, blue), {1, 0, 0, 1}, {0, 0, 1, 1}},
        {"text and colour", ColorExt::lightDark("#00ff00", blue), {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"colour and text", ColorExt::lightDark(red, "00ff00"), {1, 0, 0, 1}, {0, 1, 0, 1}},
        {"two texts", ColorExt::lightDark("#ffffff", "#000000"), {1, 1, 1, 1}, {0, 0, 0, 1}},
        {"two view colours", ColorExt::lightSC(Color::sRGB(1, 0, 0, 0.5), Color::white()), {1, 0, 0, 0.5}, {1, 1, 1, 1}},
    };
    // Each pair resolves to its dark side by default. It gives the same result under aqua or
    // darkAqua as without them, and it switches only when the kit scheme is flipped.
    for (const auto& c : cases) {
        expectColor(c.pair, c.dark, std::string(c.name) + ": the default");
        EXPECT_EQ(under(NSAppearance::aqua, c.pair), *c.pair.resolved()) << c.name << ": not the system's";
        useLightScheme(true);
        expectColor(c.pair, c.light, std::string(c.name) + ": light");
        EXPECT_EQ(under(NSAppearance::darkAqua, c.pair), *c.pair.resolved()) << c.name;
        useLightScheme(false);
        expectColor(c.pair, c.dark, std::string(c.name) + ": dark again");
    }
}

// The kit background is black on the dark side and 0xCC grey on the light side. The same value
// comes back on each call, and it can be replaced.
TEST_F(ColorExtTest, theKitBackgroundIsAPairThatCanBeReplaced) {
    expectColor(ColorExt::KSysBG(), {0, 0, 0, 1}, "dark side: black");
    useLightScheme(true);
    expectColor(ColorExt::KSysBG(), bytes(0xCC, 0xCC, 0xCC, 255), "light side");
    EXPECT_EQ(ColorExt::KSysBG(), ColorExt::KSysBG()) << "made once";

    const auto original = ColorExt::KSysBG();
    ColorExt::setKSysBG(Color::sRGB(0, 1, 0, 1));
    expectColor(ColorExt::KSysBG(), {0, 1, 0, 1}, "replaced");
    // The original is put back so later tests see the default background.
    ColorExt::setKSysBG(original);
}

// The reverse of the pairs: this colour follows the system appearance even when the kit scheme
// says otherwise, dark grey 0x1E under darkAqua and white under aqua.
TEST_F(ColorExtTest, controlBackgroundFollowsTheSystemAppearance) {
    const auto color = ColorExt::controlBackgroundColor();
    useLightScheme(true);
    EXPECT_EQ(under(NSAppearance::darkAqua, color), bytes(0x1E, 0x1E, 0x1E, 255));
    useLightScheme(false);
    EXPECT_EQ(under(NSAppearance::aqua, color), bytes(255, 255, 255, 255));
}

TEST_F(ColorExtTest, aGradientRunsUpToALighterTop) {
    const auto base = Color::sRGB(0, 0, 0.5, 1);
    const auto gradient = corvale::linearGradient(base);
    EXPECT_EQ(gradient.startPoint, corvale::UnitPoint::bottom());
    EXPECT_EQ(gradient.endPoint, corvale::UnitPoint::top());
    ASSERT_EQ(gradient.colors.size(), 2u);
    EXPECT_EQ(gradient.colors[0], base);
    // The top is the base moved 12% toward white. Red and green go 0 → 0.12, and blue goes 0.5 →
    // 0.5 + 0.5 × 0.12 = 0.56.
    expectColor(gradient.colors[1], {0.12, 0.12, 0.5 + 0.5 * 0.12, 1}, "top");
}

// Twenty draws must each be opaque with channels in 0–1, and at least one must differ from the
// first draw.
TEST_F(ColorExtTest, randomColoursAreOpaqueAndVary) {
    const auto first = *ColorExt::random().resolved();
    bool varied = false;
    for (int i = 0; i < 20; ++i) {
        const auto c = *ColorExt::random().resolved();
        for (double component : {c.red, c.green, c.blue}) {
            EXPECT_GE(component, 0);
            EXPECT_LE(component, 1);
        }
        EXPECT_EQ(c.opacity, 1);
        varied |= !(c == first);
    }
    EXPECT_TRUE(varied);
}

}  // namespace
