/*
 * Tests NSColor's catalog and dynamic colours and how each resolves under the drawing appearance.
 * A block run with an appearance wins over the thread's own appearance, which wins over the
 * published system choice. Dynamic providers are called at each use, and failed or self-referring
 * providers resolve to clear. The file also covers colour spaces, component access and conversion,
 * and blending clamped to the range 0 to 1. Colours are compared by converting to sRGB and
 * checking each channel.
 */
#include "System/AppKit/NSColor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "System/AppKit/SystemAppearance.h"
#include "tests/support/TempHome.h"

namespace {

using sys::CGFloat;
using sys::NSAppearance;
using sys::NSColor;
using sys::NSColorSpace;

struct RGBA {
    CGFloat r, g, b, a;
};

// The colour as drawn under `appearance`, in sRGB.
RGBA drawnUnder(const NSColor& color, const char* appearance) {
    RGBA c{};
    NSAppearance::named(appearance)->performAsCurrentDrawingAppearance([&] {
        // The conversion happens inside the block, so catalog and dynamic colours resolve under
        // the given appearance instead of the ambient one.
        auto srgb = color.usingColorSpace(NSColorSpace::sRGB());
        EXPECT_TRUE(srgb->getRed(&c.r, &c.g, &c.b, &c.a));
    });
    return c;
}

void expectRGBA(const RGBA& actual, std::uint32_t rgb, CGFloat alpha, const std::string& label) {
    // Each channel is checked after scaling to 0 to 255. For example, 0x1E1E1E expects 30 for each
    // of red, green and blue, within 0.01. Alpha is compared directly within 1e-9.
    EXPECT_NEAR(actual.r * 255, (rgb >> 16) & 0xFF, 0.01) << label;
    EXPECT_NEAR(actual.g * 255, (rgb >> 8) & 0xFF, 0.01) << label;
    EXPECT_NEAR(actual.b * 255, rgb & 0xFF, 0.01) << label;
    EXPECT_NEAR(actual.a, alpha, 1e-9) << label;
}

class NSColorTest : public corvale::test::TempHome {};

TEST_F(NSColorTest, namedSystemColoursFollowTheAppearance) {
    struct Case {
        const char* label;
        std::shared_ptr<NSColor> color;
        std::uint32_t light;
        CGFloat lightAlpha;
        std::uint32_t dark;
        CGFloat darkAlpha;
    };
    const Case cases[] = {
        {"systemBlue", NSColor::systemBlue(), 0x007AFF, 1, 0x0A84FF, 1},
        {"controlAccentColor", NSColor::controlAccentColor(), 0x007AFF, 1, 0x0A84FF, 1},
        {"systemGray", NSColor::systemGray(), 0x8E8E93, 1, 0x8E8E93, 1},
        {"controlBackgroundColor", NSColor::controlBackgroundColor(), 0xFFFFFF, 1, 0x1E1E1E, 1},
        {"windowBackgroundColor", NSColor::windowBackgroundColor(), 0xECECEC, 1, 0x323232, 1},
        {"labelColor", NSColor::labelColor(), 0x000000, 0.85, 0xFFFFFF, 0.85},
        {"separatorColor", NSColor::separatorColor(), 0x000000, 0.1, 0xFFFFFF, 0.15},
        {"the first alternating row", NSColor::alternatingContentBackgroundColors()[0], 0xFFFFFF, 1, 0x1E1E1E, 1},
        {"the second alternating row", NSColor::alternatingContentBackgroundColors()[1], 0xF4F5F5, 1, 0xFFFFFF, 0.05},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.color->type(), NSColor::Type::catalog) << c.label;
        // Catalog colours have no colour space of their own until converted.
        EXPECT_FALSE(c.color->colorSpace()) << c.label;
        expectRGBA(drawnUnder(*c.color, NSAppearance::aqua), c.light, c.lightAlpha, std::string(c.label) + " aqua");
        // The vibrant light and high-contrast vibrant dark appearances must resolve to the same
        // values as aqua and dark aqua.
        expectRGBA(drawnUnder(*c.color, NSAppearance::vibrantLight), c.light, c.lightAlpha,
                   std::string(c.label) + " vibrant light");
        expectRGBA(drawnUnder(*c.color, NSAppearance::darkAqua), c.dark, c.darkAlpha,
                   std::string(c.label) + " dark aqua");
        expectRGBA(drawnUnder(*c.color, NSAppearance::accessibilityHighContrastVibrantDark), c.dark, c.darkAlpha,
                   std::string(c.label) + " high-contrast vibrant dark");
    }
}

TEST_F(NSColorTest, outsideAnyBlockTheSystemAppearanceDecides) {
    RGBA c{};
    auto read = [&] { NSColor::controlBackgroundColor()->usingColorSpace(NSColorSpace::sRGB())->getRed(&c.r, &c.g, &c.b, &c.a); };
    read();
    expectRGBA(c, 0xFFFFFF, 1, "default look");
    sys::SystemAppearance::publish(true);
    read();
    // With no block and no thread appearance, the published system choice decides.
    expectRGBA(c, 0x1E1E1E, 1, "published dark");
    // A thread's own appearance wins over the system's, a performing block over both.
    NSAppearance::setCurrent(NSAppearance::named(NSAppearance::aqua));
    read();
    expectRGBA(c, 0xFFFFFF, 1, "thread's aqua");
    NSAppearance::named(NSAppearance::darkAqua)->performAsCurrentDrawingAppearance(read);
    expectRGBA(c, 0x1E1E1E, 1, "performing dark aqua");
    NSAppearance::setCurrent(nullptr);
    sys::SystemAppearance::publish(std::nullopt);
    read();
    // Once the thread appearance is cleared and nothing is published, the default light value
    // comes back.
    expectRGBA(c, 0xFFFFFF, 1, "unpublished");
}

TEST_F(NSColorTest, aDynamicProviderIsAskedAtEveryUseWithTheAppearance) {
    std::atomic<int> calls{0};
    std::string seen;
    auto color = NSColor::colorWithName("test", [&](const NSAppearance& appearance) {
        ++calls;
        seen = appearance.name();
        return appearance.isDark() ? NSColor::white() : NSColor::black();
    });
    // A colour built from a provider is component-based, not a catalog colour.
    EXPECT_EQ(color->type(), NSColor::Type::componentBased);
    EXPECT_EQ(color->colorNameComponent(), "test");
    expectRGBA(drawnUnder(*color, NSAppearance::darkAqua), 0xFFFFFF, 1, "dark");
    EXPECT_EQ(seen, NSAppearance::darkAqua);
    expectRGBA(drawnUnder(*color, NSAppearance::aqua), 0x000000, 1, "light");
    // Two draws mean two calls: the provider's answer is not cached between uses.
    EXPECT_EQ(calls, 2);

    // At another alpha it stays dynamic.
    auto faded = color->withAlphaComponent(0.25);
    expectRGBA(drawnUnder(*faded, NSAppearance::darkAqua), 0xFFFFFF, 0.25, "faded dark");
    expectRGBA(drawnUnder(*faded, NSAppearance::aqua), 0x000000, 0.25, "faded light");

    // A provider with no answer draws clear; one that answers itself ends as clear too.
    auto none = NSColor::colorWithName(std::nullopt, [](const NSAppearance&) { return nullptr; });
    EXPECT_EQ(none->alphaComponent(), 0);
    std::shared_ptr<NSColor> loop;
    // Returning itself must not recurse without end; the colour resolves to clear.
    loop = NSColor::colorWithName(std::nullopt, [&loop](const NSAppearance&) { return loop; });
    EXPECT_EQ(loop->alphaComponent(), 0);
    // This drops the colour, which the provider only reaches through the captured reference.
    loop.reset();
}

TEST_F(NSColorTest, thePreviousAppearanceComesBackEvenWhenTheBlockThrows) {
    auto dark = NSAppearance::named(NSAppearance::darkAqua);
    auto light = NSAppearance::named(NSAppearance::aqua);
    // The blocks are nested so the inner throw can be checked while an outer appearance is active.
    dark->performAsCurrentDrawingAppearance([&] {
        EXPECT_THROW(light->performAsCurrentDrawingAppearance([] { throw std::runtime_error("drawing failed"); }),
                     std::runtime_error);
        // After the exception leaves the inner block, the outer dark appearance is current again.
        EXPECT_EQ(NSAppearance::currentDrawing()->name(), NSAppearance::darkAqua);
    });
    // Outside both blocks the default aqua is back.
    EXPECT_EQ(NSAppearance::currentDrawing()->name(), NSAppearance::aqua);
}

TEST_F(NSColorTest, componentsSpacesAndConversion) {
    auto gray = NSColor::colorWithWhite(0.5, 0.75);
    CGFloat r = -1, white = -1, alpha = -1;
    // A grey colour has no RGB components, so getRed fails and leaves r at its sentinel -1. Null
    // pointers are accepted for the outputs not wanted.
    EXPECT_FALSE(gray->getRed(&r, nullptr, nullptr, nullptr));
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(gray->getWhite(&white, &alpha));
    EXPECT_EQ(white, 0.5);
    EXPECT_EQ(alpha, 0.75);
    EXPECT_EQ(gray->colorSpace(), NSColorSpace::genericGamma22Gray());
    EXPECT_FALSE(gray->colorSpace() == NSColorSpace::sRGB());

    EXPECT_EQ(NSColor::colorWithRed(1, 0, 0, 1)->colorSpace(), NSColorSpace::sRGB());
    EXPECT_EQ(NSColor::black()->usingColorSpace(NSColorSpace::sRGB())->cgColor().components(),
              (std::vector<CGFloat>{0, 0, 0, 1}));
    // Two components are too few for sRGB, so no colour is made.
    EXPECT_FALSE(NSColor::colorWithColorSpace(NSColorSpace::sRGB(), {1, 0}));
    EXPECT_EQ(NSColor::colorWithColorSpace(NSColorSpace::deviceGray(), {0.2, 1})->colorSpace(),
              NSColorSpace::deviceGray());
    EXPECT_EQ(NSColor::colorWithCGColor(sys::CGColor::srgb(0.1, 0.2, 0.3, 0.4))->cgColor(),
              sys::CGColor::srgb(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(NSColor::red()->withAlphaComponent(0.5)->alphaComponent(), 0.5);
}

TEST_F(NSColorTest, blendingMixesComponentsInSRGB) {
    struct Case {
        CGFloat fraction;
        RGBA expected;
    };
    const Case cases[] = {
        {0, {1, 0, 0, 1}}, {0.25, {1, 0.25, 0.25, 1}}, {1, {1, 1, 1, 1}}, {-3, {1, 0, 0, 1}}, {7, {1, 1, 1, 1}}};
    for (const auto& c : cases) {
        auto mixed = NSColor::red()->blended(c.fraction, *NSColor::white());
        ASSERT_TRUE(mixed);
        RGBA actual{};
        mixed->getRed(&actual.r, &actual.g, &actual.b, &actual.a);
        EXPECT_NEAR(actual.r, c.expected.r, 1e-9) << c.fraction;
        EXPECT_NEAR(actual.g, c.expected.g, 1e-9) << c.fraction;
        EXPECT_NEAR(actual.b, c.expected.b, 1e-9) << c.fraction;
        EXPECT_NEAR(actual.a, c.expected.a, 1e-9) << c.fraction;
    }
    // A clear colour blends its alpha too.
    EXPECT_NEAR(NSColor::clear()->blended(0.5, *NSColor::black())->alphaComponent(), 0.5, 1e-9);
}

}  // namespace
