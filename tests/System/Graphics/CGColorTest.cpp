/*
 * Checks how CGColor moves between named colour spaces, which component counts each space accepts,
 * and its gray constants. Every conversion case runs through one loop. The loop converts the
 * colour and confirms the result carries the target space's name. It then compares each component
 * within 0.002 through expectComponents.
 */
#include "System/Graphics/CGColor.h"

#include <gtest/gtest.h>

namespace {

using sys::CGColor;
using sys::CGColorSpace;
using sys::CGFloat;

// Dereferences the optional from named, so only names the library knows may be passed here.
CGColorSpace space(const char* name) { return *CGColorSpace::named(name); }

void expectComponents(const CGColor& color, std::vector<CGFloat> expected, const std::string& label) {
    // An assertion, not an expectation: a wrong count stops the helper before components() is
    // indexed past its end.
    ASSERT_EQ(color.numberOfComponents(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(color.components()[i], expected[i], 0.002) << label << " component " << i;
}

TEST(CGColorTest, conversionsBetweenSpaces) {
    struct Case {
        const char* label;
        CGColor from;
        const char* to;
        std::vector<CGFloat> expected;
    };
    // Worked values: sRGB 0.5 decodes to ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.2140 linear. Gray 0.5 is
    // 0.5^2.2 ≈ 0.2176 linear, which the sRGB curve encodes as 0.5039. Pure green carries about
    // 0.7152 of luminance, and 0.7152^(1/2.2) ≈ 0.8585 in gray gamma 2.2. An alpha of 3 comes out
    // as 1.
    const Case cases[] = {
        {"gray black to sRGB", CGColor::gray(0, 1), CGColorSpace::sRGB, {0, 0, 0, 1}},
        {"gray white to sRGB", CGColor::gray(1, 0.5), CGColorSpace::sRGB, {1, 1, 1, 0.5}},
        // Gray gamma 2.2 and the sRGB curve differ a little in the middle.
        {"gray half to sRGB", CGColor::gray(0.5, 1), CGColorSpace::sRGB, {0.5039, 0.5039, 0.5039, 1}},
        {"sRGB white to gray", CGColor::srgb(1, 1, 1, 1), CGColorSpace::genericGrayGamma2_2, {1, 1}},
        {"sRGB green to gray weighs by luminance", CGColor::srgb(0, 1, 0, 1), CGColorSpace::genericGrayGamma2_2,
         {0.8585, 1}},
        {"P3 red leaves the sRGB gamut and is clamped", *CGColor::create(space(CGColorSpace::displayP3), {1, 0, 0, 1}),
         CGColorSpace::sRGB, {1, 0, 0, 1}},
        {"extended sRGB keeps what sRGB cannot show", *CGColor::create(space(CGColorSpace::displayP3), {1, 0, 0, 1}),
         CGColorSpace::extendedSRGB, {1.0931, -0.2267, -0.1501, 1}},
        {"sRGB to linear", CGColor::srgb(0.5, 0.5, 0.5, 1), CGColorSpace::linearSRGB, {0.2140, 0.2140, 0.2140, 1}},
        {"alpha is clamped on the way", CGColor::srgb(0.2, 0.4, 0.6, 3), CGColorSpace::displayP3,
         {0.2499, 0.3952, 0.5840, 1}},
    };
    for (const auto& c : cases) {
        auto converted = c.from.converted(space(c.to));
        ASSERT_TRUE(converted) << c.label;
        EXPECT_EQ(converted->colorSpace().name(), c.to) << c.label;
        expectComponents(*converted, c.expected, c.label);
    }
}

TEST(CGColorTest, aColourInItsOwnSpaceIsUnchanged) {
    // Out-of-range components and a fractional alpha: converting to its own space must return an
    // equal colour, with nothing clamped.
    const auto color = CGColor::srgb(0.1, 2, -1, 0.25);
    EXPECT_EQ(color.converted(space(CGColorSpace::sRGB)), color);
}

TEST(CGColorTest, whiteStaysExactThroughTheCurves) {
    // Bytes are read as component x 255.999999: anything short of 1 would read as 254.
    auto white = CGColor::gray(1, 1).converted(space(CGColorSpace::sRGB));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(white->components()[static_cast<std::size_t>(i)], 1.0);
}

// sRGB wants three colour components plus alpha, and gray one plus alpha. A wrong count yields an
// empty result rather than a padded or cut colour.
TEST(CGColorTest, componentCountsMustFitTheSpace) {
    EXPECT_FALSE(CGColor::create(space(CGColorSpace::sRGB), {1, 0, 0}));
    EXPECT_FALSE(CGColor::create(space(CGColorSpace::genericGrayGamma2_2), {1, 0, 0, 1}));
    EXPECT_TRUE(CGColor::create(space(CGColorSpace::genericGrayGamma2_2), {0.5, 1}));
    EXPECT_FALSE(CGColorSpace::named("kCGColorSpaceACESCGLinear"));
    EXPECT_EQ(CGColorSpace::named(CGColorSpace::deviceRGBName), CGColorSpace::deviceRGB());
}

TEST(CGColorTest, constantsAndAlpha) {
    EXPECT_EQ(CGColor::clear().alpha(), 0);
    // The constants live in a gray space, so black is gray 0 with alpha 1, and copyWithAlpha
    // replaces only the last component.
    EXPECT_EQ(CGColor::black().components(), (std::vector<CGFloat>{0, 1}));
    EXPECT_EQ(CGColor::white().copyWithAlpha(0.3).components(), (std::vector<CGFloat>{1, 0.3}));
}

}  // namespace
