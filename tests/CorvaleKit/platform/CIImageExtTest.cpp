/*
 * Tests the CIImage helpers: PNG and JPEG writers with scaling and quality, their warnings on
 * failure, Lanczos resizing, quarter and half turns, blur, mask inversion and NSImage conversions
 * with masking. Pictures are painted pixel by pixel and read back through a raw RGBA buffer. A
 * TempHome fixture gives each test a home() folder to write into, so file checks see only this
 * test's output.
 */
#include "CorvaleKit/platform/CIImageExt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "CorvaleKit/platform/CGImageExt.h"
#include "CorvaleKit/platform/NSImageExt.h"
#include "System/Graphics/ImageSource.h"
#include "tests/CorvaleKit/platform/PaintedImage.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;
using namespace corvale::test;

namespace {

// Wraps a painted CGImage so the helpers under test can take it.
std::shared_ptr<sys::CIImage> ci(const std::shared_ptr<sys::CGImage>& picture) {
    return sys::CIImage::fromCGImage(*picture);
}

// Reads one pixel from the row-major RGBA buffer at 4 bytes per pixel. In a 400-wide picture, (2,
// 1) starts at byte (1 * 400 + 2) * 4 = 1608. Callers keep x below width and y below height.
RGBA at(const sys::CIImage& image, std::size_t x, std::size_t y) {
    const auto* p = image.rgba().data() + (y * image.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Each channel may differ by up to 8, which allows for filter resampling and rounding.
void expectNear(RGBA got, RGBA expected) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 8) << "channel " << i;
}

// 400 x 200 with a red top-left corner pixel block, blue elsewhere.
std::shared_ptr<sys::CIImage> marked(std::size_t width = 400, std::size_t height = 200) {
    // The red block is 4 x 4 pixels at the origin, small enough that the middle of any turned
    // picture stays blue.
    return ci(painted(width, height, [](std::size_t x, std::size_t y) { return x < 4 && y < 4 ? red : blue; }));
}

// The fixture supplies home(), a folder the writers can fill and the tests can inspect.
class CIImageExt : public TempHome {};

// The picture varies in red by column and green by row, so JPEG quality affects the size of the
// encoded file.
TEST_F(CIImageExt, FileWritersScaleAndCompress) {
    auto image = ci(painted(400, 300, [](std::size_t x, std::size_t y) {
        return RGBA{static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y % 256), 90, 255};
    }));
    const fs::path png = home() / "half.png", low = home() / "low.jpg", high = home() / "high.jpg";
    // Scale 0.5 must halve both sides: 400 x 300 becomes 200 x 150. The last argument is not
    // checked for PNG.
    corvale::saveToPNG(*image, sys::URL::fileURLWithPath(png.string()), 0.5f, 0.1f);
    auto written = sys::ImageSource::open(sys::URL::fileURLWithPath(png.string()));
    EXPECT_EQ(written->format(), sys::ImageFormat::png);
    EXPECT_EQ(written->pixelWidth(), 200u);
    EXPECT_EQ(written->pixelHeight(), 150u);

    // Both JPEG files are written at full scale, so only the quality argument, 0.1 against 0.9,
    // differs between them.
    corvale::saveToJPG(*image, sys::URL::fileURLWithPath(low.string()), 1.0f, 0.1f);
    corvale::saveToJPG(*image, sys::URL::fileURLWithPath(high.string()), 1.0f, 0.9f);
    EXPECT_EQ(sys::ImageSource::open(sys::URL::fileURLWithPath(low.string()))->format(), sys::ImageFormat::jpeg);
    // The lower quality must give the smaller file.
    EXPECT_LT(fs::file_size(low), fs::file_size(high));
}

// Both writers are pointed at a file inside a folder that does not exist. Each must print its own
// format's warning followed by the platform's text, and must not create the folder.
TEST_F(CIImageExt, WritesIntoAMissingFolderPrintTheWarningOfTheirFormat) {
    auto image = marked(20, 10);
    const auto target = sys::URL::fileURLWithPath((home() / "missing" / "x").string());
    const struct {
        const char* prefix;
        void (*write)(const sys::CIImage&, const sys::URL&, float, float);
    } cases[] = {{"[warning] write png file failed. ", corvale::saveToPNG},
                 {"[warning] write jpg file failed. ", corvale::saveToJPG}};
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        c.write(*image, target, 1.0f, 0.5f);
        const std::string printed = testing::internal::GetCapturedStdout();
        // rfind with position 0 matches only at the very start, so the warning must open the
        // printed text.
        EXPECT_EQ(printed.rfind(c.prefix, 0), 0u) << printed;
        EXPECT_GT(printed.size(), std::string(c.prefix).size() + 1) << "the platform's error text follows";
    }
    // The writer creates no missing folder on the way.
    EXPECT_FALSE(fs::exists(home() / "missing"));
}

// A scale that gives no picture, or one past the image limits, fails as a write does: the
// warning of its format, and no file, instead of the picture written unscaled.
TEST_F(CIImageExt, AnUnusableScaleWritesNothingAndSaysWhy) {
    // Each scale is tried with both formats. A scale of 0.001 turns 400 x 300 into 0.4 x 0.3, less
    // than one pixel, and 1e6 asks for 4e8 x 3e8. Every case must print the format's warning
    // mentioning "scale" and leave no file.
    auto image = marked(400, 300);
    const struct {
        const char* label;
        float scale;
    } scales[] = {{"zero", 0.0f}, {"negative", -1.0f}, {"not a number", std::nanf("")}, {"too small for a pixel", 0.001f},
                  {"absurd", 1e6f}, {"infinite", std::numeric_limits<float>::infinity()}};
    const struct {
        const char* prefix;
        const char* name;
        void (*write)(const sys::CIImage&, const sys::URL&, float, float);
    } formats[] = {{"[warning] write png file failed. ", "x.png", corvale::saveToPNG},
                   {"[warning] write jpg file failed. ", "x.jpg", corvale::saveToJPG}};
    for (const auto& scale : scales) {
        for (const auto& format : formats) {
            const auto target = home() / format.name;
            testing::internal::CaptureStdout();
            format.write(*image, sys::URL::fileURLWithPath(target.string()), scale.scale, 0.5f);
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(printed.rfind(format.prefix, 0), 0u) << scale.label << ": " << printed;
            EXPECT_NE(printed.find("scale"), std::string::npos) << scale.label << ": " << printed;
            // There must be no file at the target, not even a partial or unscaled one.
            EXPECT_FALSE(fs::exists(target)) << scale.label << " " << format.name;
        }
    }
}

TEST_F(CIImageExt, LanczosResizes) {
    auto image = marked();
    // A 400 x 200 picture is forced to 100 x 100: the scale follows the height, 0.5, and the width
    // is squeezed by an aspect ratio of 0.5.
    auto exact = corvale::resize(image, 100, 100);  // scale 0.5, aspect ratio 0.5
    EXPECT_EQ(exact->extent().size, (sys::CGSize{100, 100}));
    // For the cut, 100/400 = 0.25 and 100/200 = 0.5; the larger scale covers the box, so the
    // result is 200 x 100 and wider than asked.
    auto cover = corvale::resizeCut(image, 100, 100);  // scale 0.5, the larger of 0.25 and 0.5
    EXPECT_EQ(cover->extent().size, (sys::CGSize{200, 100}));
    // The middle of the cover result is far from the red corner and must stay blue.
    expectNear(at(*cover, 100, 50), blue);
    // A size the filter cannot make: the receiver.
    EXPECT_EQ(corvale::resize(image, 100, 0), image);
}

TEST_F(CIImageExt, TurnsAndMirrorsMoveTheCornerWhereTheyShould) {
    // Where the top-left pixel of a 400 x 200 picture lands.
    const struct {
        // Each case gives the expected size after the operation and where the red top-left block
        // ends up.
        const char* name;
        std::shared_ptr<sys::CIImage> turned;
        std::uint32_t width, height, cornerX, cornerY;
    } cases[] = {
        {"right", corvale::rotateImageRight(*marked(), false), 200, 400, 199, 0},
        {"right mirrored", corvale::rotateImageRight(*marked(), true), 200, 400, 0, 0},
        {"left", corvale::rotateImageLeft(*marked(), false), 200, 400, 0, 399},
        // Both mirrored turns come to the transpose.
        {"left mirrored", corvale::rotateImageLeft(*marked(), true), 200, 400, 0, 0},
        {"half", corvale::rotateImage180(*marked()), 400, 200, 399, 199},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.turned);
        EXPECT_EQ(c.turned->width(), c.width);
        EXPECT_EQ(c.turned->height(), c.height);
        // The red block must sit at the expected corner: 4 pixels wide, so any corner pixel of it
        // is red.
        EXPECT_EQ(at(*c.turned, c.cornerX, c.cornerY), red);
        // The middle of the picture is checked for blue to catch an operation that smears or
        // floods the red.
        EXPECT_EQ(at(*c.turned, c.width / 2, c.height / 2), blue);
    }
}

// Left half black, right half white. A blur of 8 must keep the 100 x 100 size and full opacity
// even at the edges, which shows the edges are clipped rather than faded.
TEST_F(CIImageExt, BlurKeepsSizeAndOpacityInvertKeepsAlpha) {
    auto square = ci(painted(100, 100, [](std::size_t x, std::size_t) { return x < 50 ? black : white; }));
    auto blurred = corvale::blurredImageWithClippedEdges(*square, 8);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->extent().size, (sys::CGSize{100, 100}));
    for (std::size_t x : {0, 50, 99}) EXPECT_EQ(at(*blurred, x, 0)[3], 255);
    // A value strictly between 40 and 215 at the seam shows that black and white were mixed.
    const auto edge = at(*blurred, 50, 50);  // the sharp edge is softened
    EXPECT_GT(edge[0], 40);
    EXPECT_LT(edge[0], 215);

    // The left half is half-transparent red. Inverting gives (0, 255, 255) with alpha still 128,
    // so colour is inverted but alpha is kept; the white half becomes black.
    auto half = ci(painted(4, 1, [](std::size_t x, std::size_t) { return x < 2 ? RGBA{255, 0, 0, 128} : white; }));
    auto inverted = corvale::invertMask(half);
    ASSERT_TRUE(inverted);
    expectNear(at(*inverted, 0, 0), {0, 255, 255, 128});
    expectNear(at(*inverted, 3, 0), black);
}

TEST_F(CIImageExt, NSImageConversionsInvertAndMask) {
    auto image = sys::NSImage::fromCGImage(painted(40, 20, [](std::size_t, std::size_t) { return red; }), {});
    // A round trip through CIImage must keep the 40 x 20 size.
    auto back = corvale::fromCIImage(*corvale::asCIImage(*image));
    EXPECT_EQ(back->size(), (sys::CGSize{40, 20}));
    auto inverted = corvale::invertedImage(*image);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->size(), image->size());
    // Inverting opaque red gives cyan with alpha unchanged.
    EXPECT_EQ(inverted->cgImage()->pixel(5, 5), (RGBA{0, 255, 255, 255}));

    // A mask half the height: scaled up to the picture; white keeps, black clears.
    auto mask = sys::NSImage::fromCGImage(painted(20, 10, [](std::size_t x, std::size_t) { return x < 10 ? white : black; }), {});
    // The 20 x 10 mask is scaled to 40 x 20. Its white left half becomes x < 20 and its black
    // right half becomes x >= 20 in the picture.
    auto maskedImage = corvale::maskImage(*image, *mask);
    ASSERT_TRUE(maskedImage->hasRepresentation());
    EXPECT_EQ(maskedImage->size(), (sys::CGSize{40, 20}));
    // x = 5 falls in the kept half and x = 35 in the cleared half, both on the middle row.
    const auto kept = maskedImage->cgImage()->pixel(5, 10), cleared = maskedImage->cgImage()->pixel(35, 10);
    EXPECT_EQ(kept[3], 255);
    EXPECT_EQ(kept[0], 255);
    EXPECT_EQ(cleared[3], 0);

    // An NSImage that has a size but no pixels makes each helper give up. The converters return
    // nothing, and maskImage returns an image without a representation.
    EXPECT_FALSE(corvale::asCIImage(*sys::NSImage::withSize({5, 5})));
    EXPECT_FALSE(corvale::invertedImage(*sys::NSImage::withSize({5, 5})));
    EXPECT_FALSE(corvale::maskImage(*sys::NSImage::withSize({5, 5}), *mask)->hasRepresentation());
}

}  // namespace
