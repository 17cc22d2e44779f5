/*
 * Exercises bitmap contexts and covers four things. It checks which pixel layouts bitmap() accepts
 * and how drawing maps upward user space onto top-down pixel rows. It checks how source-over and
 * copy blending differ and how drawing and cropping are cut to the bitmap. It also checks how
 * CIFilter lookup by name behaves. In the drawing test one 4 by 4 premultiplied RGBA context
 * carries its state along, so the blend mode set once holds for every later draw.
 */
#include "System/Graphics/CGContext.h"

#include <gtest/gtest.h>

#include "System/Graphics/CIFilter.h"
#include "System/Graphics/ImageLimits.h"

namespace {

using sys::CGColorSpace;
using sys::CGImageAlphaInfo;
using RGBA = std::array<std::uint8_t, 4>;

// bitmap() takes the alpha layout as a raw number, so each case converts its enum here.
std::uint32_t info(CGImageAlphaInfo value) { return static_cast<std::uint32_t>(value); }

// A bytesPerRow of 0 lets the context choose. 16 is exactly 4 pixels of 4 bytes, while 8 is too
// short. Only 8-bit components are taken, with premultiplied alpha or a skipped fourth byte for
// RGB, or alpha-less gray.
TEST(CGContextTest, TakesOnlyTheLayoutsItDraws) {
    const struct {
        const char* name;
        std::size_t width, height, bitsPerComponent, bytesPerRow;
        std::optional<CGColorSpace> space;
        CGImageAlphaInfo alpha;
        bool made;
    } cases[] = {
        {"RGBA premultiplied", 4, 2, 8, 0, CGColorSpace::deviceRGB(), CGImageAlphaInfo::premultipliedLast, true},
        {"ARGB premultiplied", 4, 2, 8, 16, CGColorSpace::deviceRGB(), CGImageAlphaInfo::premultipliedFirst, true},
        {"RGB, byte skipped", 4, 2, 8, 0, CGColorSpace::deviceRGB(), CGImageAlphaInfo::noneSkipLast, true},
        {"grey", 4, 2, 8, 0, CGColorSpace::deviceGray(), CGImageAlphaInfo::none, true},
        {"straight alpha", 4, 2, 8, 0, CGColorSpace::deviceRGB(), CGImageAlphaInfo::last, false},
        {"RGB without a fourth byte", 4, 2, 8, 0, CGColorSpace::deviceRGB(), CGImageAlphaInfo::none, false},
        {"grey with alpha", 4, 2, 8, 0, CGColorSpace::deviceGray(), CGImageAlphaInfo::premultipliedLast, false},
        {"16 bits", 4, 2, 16, 0, CGColorSpace::deviceRGB(), CGImageAlphaInfo::premultipliedLast, false},
        {"rows too short", 4, 2, 8, 8, CGColorSpace::deviceRGB(), CGImageAlphaInfo::premultipliedLast, false},
        {"no colour space", 4, 2, 8, 0, std::nullopt, CGImageAlphaInfo::premultipliedLast, false},
        {"no pixels", 0, 2, 8, 0, CGColorSpace::deviceRGB(), CGImageAlphaInfo::premultipliedLast, false},
        {"past the limits", 100000, 100000, 8, 0, CGColorSpace::deviceRGB(), CGImageAlphaInfo::premultipliedLast, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = sys::CGContext::bitmap(nullptr, c.width, c.height, c.bitsPerComponent, c.bytesPerRow, c.space, info(c.alpha));
        EXPECT_EQ(context != nullptr, c.made);
    }
}

TEST(CGContextTest, DrawsUpwardsCopiesOrBlendsAndClips) {
    auto context = sys::CGContext::bitmap(nullptr, 4, 4, 8, 0, CGColorSpace::deviceRGB(), info(CGImageAlphaInfo::premultipliedLast));
    auto redPixel = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{255, 0, 0, 255});
    auto red = sys::CGImage::create(1, 1, 32, 4, CGColorSpace::deviceRGB(), CGImageAlphaInfo::premultipliedLast, redPixel);
    // The bottom-left quarter of user space is the bottom-left of the picture, rows 2 and 3.
    ASSERT_TRUE(context->draw(*red, {{0, 0}, {2, 2}}));
    auto image = context->makeImage();
    // pixel(x, y) counts rows from the top, so the 2 by 2 square at the user origin lands in rows
    // 2 and 3. Untouched pixels stay all zero.
    EXPECT_EQ(image->pixel(0, 3), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(image->pixel(1, 2), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(image->pixel(0, 0), (RGBA{0, 0, 0, 0}));
    // Half-transparent blue over red blends; copied, it replaces.
    auto halfBlue = sys::CGImage::create(1, 1, 32, 4, CGColorSpace::deviceRGB(), CGImageAlphaInfo::premultipliedLast,
                                         std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 0, 128, 128}));
    // Source-over at pixel (0,3): red becomes 255 × (1 − 128/255) ≈ 127, blue stays 128, and alpha
    // is 128 + 255 × 127/255 = 255.
    context->draw(*halfBlue, {{0, 0}, {1, 1}});
    context->setBlendMode(sys::CGBlendMode::copy);
    // In copy mode the blue pixel at (1,3) replaces red. pixel() reads it unpremultiplied, so
    // stored blue 128 at alpha 128 reports as 255.
    context->draw(*halfBlue, {{1, 0}, {1, 1}});
    // Partly outside: cut to the bitmap.
    context->draw(*red, {{3, 3}, {5, 5}});
    image = context->makeImage();
    const RGBA blended = image->pixel(0, 3), copied = image->pixel(1, 3);
    EXPECT_NEAR(blended[0], 127, 2);
    EXPECT_NEAR(blended[2], 128, 2);
    EXPECT_EQ(blended[3], 255);
    EXPECT_NEAR(copied[2], 255, 2);
    EXPECT_NEAR(copied[3], 128, 2);
    EXPECT_EQ(image->pixel(3, 0), (RGBA{255, 0, 0, 255}));
    // A crop wholly outside gives nothing; one partly outside is cut to the single column x = 3.
    EXPECT_FALSE(image->cropping({{10, 10}, {2, 2}}));
    EXPECT_EQ(image->cropping({{3, 0}, {5, 5}})->width(), 1u);
}

TEST(CGContextTest, FiltersAreKnownByName) {
    for (const char* name : {"CILanczosScaleTransform", "CIGaussianBlur", "CIColorInvert", "CIMaskToAlpha", "CIBlendWithAlphaMask"})
        EXPECT_TRUE(sys::CIFilter::named(name)) << name;
    // A name outside the supported set gives no filter at all.
    EXPECT_FALSE(sys::CIFilter::named("CIBloom"));
    // No input image: no output, no crash.
    EXPECT_FALSE(sys::CIFilter::named("CIGaussianBlur")->outputImage());
    EXPECT_FALSE(sys::CIFilter::named("CIBlendWithAlphaMask")->outputImage());
}

}  // namespace
