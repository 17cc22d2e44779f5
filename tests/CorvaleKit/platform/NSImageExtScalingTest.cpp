/*
 * Tests the image resizing, scaling, cropping and CGImage helpers against synthetic pictures whose
 * coloured regions make it plain where each part of the source lands. Pictures come from painted
 * with a per-pixel colour function and are wrapped in an NSImage; results are checked at a few
 * sample pixels with a tolerance of 8 levels, since resamplers blend near edges. The cases
 * separate eager resizers, which draw once, from lazy ones that redraw the source at each use, and
 * cover fill against fit centring, crops inside and outside the picture, and sizes that cannot
 * become bitmaps.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "CorvaleKit/platform/CGImageExt.h"
#include "CorvaleKit/platform/NSImageExt.h"
#include "System/Graphics/CGContext.h"
#include "tests/CorvaleKit/platform/PaintedImage.h"

namespace {

using sys::CGRect;
using sys::CGSize;
using namespace corvale::test;

// 200 x 100: a red quarter on the left, green in the middle half, a blue quarter on the right.
std::shared_ptr<sys::NSImage> bands() {
    return sys::NSImage::fromCGImage(
        painted(200, 100, [](std::size_t x, std::size_t) { return x < 50 ? red : x < 150 ? green : blue; }), {});
}

// 300 x 200 in quadrants: red, green above; blue, white below.
std::shared_ptr<sys::NSImage> quadrants() {
    return sys::NSImage::fromCGImage(painted(300, 200,
                                             [](std::size_t x, std::size_t y) {
                                                 // Rows with y below 100 are the upper half in these
                                                 // pixel coordinates.
                                                 if (y < 100) return x < 150 ? red : green;
                                                 return x < 150 ? blue : white;
                                             }),
                                     {});
}

// Resamplers may differ by a few levels; what counts is which colour lands where.
void expectPixel(const std::shared_ptr<sys::NSImage>& image, std::size_t x, std::size_t y, RGBA expected) {
    ASSERT_TRUE(image);
    auto picture = image->cgImage();
    ASSERT_TRUE(picture);
    ASSERT_LT(x, picture->width());
    ASSERT_LT(y, picture->height());
    const RGBA got = picture->pixel(x, y);
    for (int i = 0; i < 4; ++i) {
        // A fully transparent pixel's colour channels carry nothing, so only its alpha is
        // compared.
        if (expected[3] == 0 && i < 3) continue;  // no colour in a transparent pixel
        EXPECT_NEAR(got[i], expected[i], 8) << "at " << x << "," << y << " channel " << i;
    }
}

struct Point {
    std::size_t x, y;
    RGBA colour;
};

void expectPixels(const std::shared_ptr<sys::NSImage>& image, CGSize size, std::initializer_list<Point> points) {
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), size);
    for (const auto& p : points) expectPixel(image, p.x, p.y, p.colour);
}

TEST(NSImageExtScaling, EachResizerDrawsThePictureAtTheSize) {
    auto image = bands();
    const struct {
        const char* name;
        std::shared_ptr<sys::NSImage> result;
    } cases[] = {
        {"resizeImage", corvale::resizeImage(*image, 100, 50)},
        {"resizeImageV2", corvale::resizeImageV2(image, 100, 50)},
        {"resize(withSize:)", corvale::resize(*image, {100, 50})},
        {"resized(to:)", corvale::resized(*image, {100, 50})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPixels(c.result, {100, 50}, {{5, 25, red}, {50, 25, green}, {95, 25, blue}});
        // 100 pixels wide for a 100-point size: each result is backed at one pixel per point.
        EXPECT_EQ(c.result->pixelsWide(), 100u);
    }
    EXPECT_EQ(image->size(), (CGSize{200, 100}));  // the receiver is not changed
}

// The lazy resizers draw at each use what the image shows then: a picture painted over after
// the call shows the new paint; the eager ones keep what they drew.
TEST(NSImageExtScaling, LazyResizersShowWhatTheImageShowsWhenDrawn) {
    struct Case {
        const char* label;
        std::function<std::shared_ptr<sys::NSImage>(const std::shared_ptr<sys::NSImage>&)> make;
        Point before, after;
    };
    // For the lazy cases the blue after repainting shows the result redraws the source;
    // resizeImage keeps red because it drew once at the call.
    const Case cases[] = {
        {"resizeImageV2", [](const auto& i) { return corvale::resizeImageV2(i, 100, 50); }, {10, 25, red}, {10, 25, blue}},
        {"resize(withSize:)", [](const auto& i) { return corvale::resize(*i, {100, 50}); }, {10, 25, red}, {10, 25, blue}},
        {"crop(toSize:)", [](const auto& i) { return corvale::crop(*i, CGSize{50, 50}); }, {3, 25, red}, {3, 25, blue}},
        {"resizeImage, drawn once", [](const auto& i) { return corvale::resizeImage(*i, 100, 50); }, {10, 25, red}, {10, 25, red}},
    };
    auto allBlue = sys::NSImage::fromCGImage(painted(200, 100, [](std::size_t, std::size_t) { return blue; }), {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto source = bands();
        auto result = c.make(source);
        expectPixel(result, c.before.x, c.before.y, c.before.colour);
        // Repaints the source in place with the all-blue picture through lockFocus, copying over
        // every pixel, after the result has already been read once.
        source->lockFocus();
        allBlue->draw(CGRect{{0, 0}, {200, 100}}, CGRect{}, sys::NSCompositingOperation::copy, 1.0);
        source->unlockFocus();
        expectPixel(result, c.after.x, c.after.y, c.after.colour);
    }
}

TEST(NSImageExtScaling, ScaledFillsOrFitsAndCentres) {
    auto image = bands();
    // Fill: ratio 1, drawn at (-50, 0): only the green middle shows.
    expectPixels(corvale::scaled(*image, {100, 100}, corvale::ScalingMode::aspectFill), {100, 100},
                 {{2, 50, green}, {97, 50, green}, {50, 2, green}});
    // Fit: ratio 0.5, drawn at (0, 25, 100, 50) between transparent bands.
    expectPixels(corvale::scaled(*image, {100, 100}, corvale::ScalingMode::aspectFit), {100, 100},
                 {{50, 10, clear}, {50, 90, clear}, {5, 50, red}, {50, 50, green}, {95, 50, blue}});
    // With no target given this yields a 200 x 200 canvas with the whole picture fitted between
    // transparent bands, as the samples at rows 20 and 180 show.
    expectPixels(corvale::scaledFit(*image), {200, 200},
                 {{100, 20, clear}, {100, 180, clear}, {10, 100, red}, {190, 100, blue}});
    // No picture to scale (and ratios that are not numbers): a transparent canvas, no crash.
    expectPixels(corvale::scaled(*sys::NSImage::withSize({0, 0}), {10, 10}, corvale::ScalingMode::aspectFit), {10, 10},
                 {{5, 5, clear}});
}

TEST(NSImageExtScaling, AspectKeepingResizesAndCentredCrops) {
    auto image = bands();
    // Covers the target: the scale is the larger of 50/200 and 50/100, so 0.5, giving 100 x 50
    // with the ends still red and blue.
    auto cover = corvale::resizeMaintainingAspectRatio(*image, {50, 50});
    expectPixels(cover, {100, 50}, {{5, 25, red}, {95, 25, blue}});
    // The whole 100 x 50 picture squeezed into 50 x 50.
    expectPixels(corvale::crop(*image, CGSize{50, 50}), {50, 50}, {{3, 25, red}, {25, 25, green}, {47, 25, blue}});
    // Exactly the middle: x 25 to 75 of the 100 x 50 picture, all green.
    expectPixels(corvale::cropSize(*image, {50, 50}), {50, 50}, {{2, 25, green}, {47, 25, green}});
}

TEST(NSImageExtScaling, SquaresAndRectangleCrops) {
    auto image = quadrants();
    // sizeReal reports the picture's pixel size, 300 x 200 here.
    EXPECT_EQ(corvale::sizeReal(*image), (CGSize{300, 200}));
    // The top-left 200 x 200 pixels.
    expectPixels(corvale::resizeBestSquareCrop(*image), {200, 200}, {{10, 10, red}, {190, 10, green}, {10, 190, blue}});
    // Squeezed, not cut.
    expectPixels(corvale::resizeBestSquare(*image), {200, 200}, {{10, 10, red}, {190, 10, green}, {190, 190, white}});
    // The 20 x 20 rect from (140, 90) straddles the corner where the quadrants meet at (150, 100),
    // so each corner of the crop lands in a different colour.
    expectPixels(corvale::cropping(*image, CGRect{{140, 90}, {20, 20}}), {20, 20},
                 {{2, 2, red}, {17, 2, green}, {2, 17, blue}, {17, 17, white}});

    // Rects wholly outside the picture give an image of the requested size but with no
    // representation, rather than a missing image.
    const CGRect outside[] = {CGRect{{400, 0}, {30, 20}}, CGRect{{0, -50}, {30, 20}}};
    for (const auto& rect : outside) {
        auto nothing = corvale::cropping(*image, rect);
        EXPECT_EQ(nothing->size(), rect.size);
        EXPECT_FALSE(nothing->hasRepresentation());
    }
}

TEST(NSImageExtScaling, SizesThatCannotBeBitmapsGiveNoImage) {
    auto image = bands();
    // Infinite, NaN, negative and 100000 x 100000 sizes all make both the NSImage and the CGImage
    // resizers return nothing.
    for (CGSize size : {CGSize{INFINITY, 10}, CGSize{10, NAN}, CGSize{-5, 10}, CGSize{100000, 100000}}) {
        SCOPED_TRACE(size.width);
        EXPECT_FALSE(corvale::resized(*image, size));
        EXPECT_FALSE(corvale::resize(image->cgImage(), size));
    }
    // An image with no picture has nothing to resize.
    EXPECT_FALSE(corvale::resize(*sys::NSImage::withSize({10, 10}), {5, 5}));
    EXPECT_FALSE(corvale::asCGImage(*sys::NSImage::withSize({10, 10})));
}

TEST(CGImageExt, ResizeKeepsTheLayoutAndMonochromeBecomesRGB) {
    auto picture = corvale::asCGImage(*bands());
    auto small = corvale::resize(picture, {20, 10});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 20u);
    EXPECT_EQ(small->height(), 10u);
    // The resized picture keeps the source's alpha layout; the red and blue checks then sample the
    // left and right ends.
    EXPECT_EQ(small->alphaInfo(), picture->alphaInfo());
    EXPECT_NEAR(small->pixel(1, 5)[0], 255, 8);
    EXPECT_NEAR(small->pixel(18, 5)[2], 255, 8);

    // A picture that is already RGB comes back as the same object, not a copy.
    EXPECT_EQ(corvale::adjustForMonochrome(picture), picture);

    auto grey = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 64, 128, 255, 10, 20});
    // A 3 x 2 grey picture, 8 bits per component and 3 bytes per row, with no alpha, so row 1
    // starts at byte 3.
    auto mono = sys::CGImage::create(3, 2, 8, 3, sys::CGColorSpace::deviceGray(), sys::CGImageAlphaInfo::none, grey);
    ASSERT_TRUE(mono);
    auto rgb = corvale::adjustForMonochrome(mono);
    ASSERT_NE(rgb, mono);
    EXPECT_EQ(rgb->colorSpace()->model(), sys::CGColorSpaceModel::rgb);
    EXPECT_EQ(rgb->width(), 3u);
    EXPECT_EQ(rgb->height(), 2u);
    // Pixel (2, 0) is byte 2, grey 128, spread over R, G and B with alpha 255; pixel (0, 1) is
    // byte 3, 255, giving white.
    EXPECT_EQ(rgb->pixel(2, 0), (RGBA{128, 128, 128, 255}));
    EXPECT_EQ(rgb->pixel(0, 1), (RGBA{255, 255, 255, 255}));
}

}  // namespace
