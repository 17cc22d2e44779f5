/*
 * Tests the image helpers against a fixture that supplies a per-test home() folder and writeFile.
 * The tests cover four cases. Loaders given a missing, unreadable or non-image source return an
 * empty image and leave the per-URL width untouched. Loading a real PNG records its pixel size
 * against the URL. nsNilable and imageWithColor build images of a requested point size:
 * transparent when given no source, scaled when given one, and filled when given a colour.
 * sizeReal falls back to the point size when an image has no pixels. PNG inputs are generated at
 * run time by writePng and are not read from fixture files.
 */
#include "CorvaleKit/platform/ImageExt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CorvaleKit/foundation/URLExt.h"
#include "CorvaleKit/platform/NSImageExt.h"
#include "System/AppKit/NSColor.h"
#include "System/Graphics/CGContext.h"
#include "System/Graphics/CGImage.h"
#include "tests/CorvaleKit/KitFixture.h"

namespace {

using sys::CGSize;
using sys::URL;

// Adds writePng, so each test can make the real image file it needs inside the fixture's home.
class ImageExtTest : public corvale::test::KitFixture {
protected:
    // A 300 x 200 PNG file in the home.
    URL writePng(const std::string& name) {
        // Nothing is drawn into the context. Only the 300 x 200 size of the encoded PNG matters to
        // the tests that read it back.
        auto context = sys::CGContext::bitmap(nullptr, 300, 200, 8, 0, sys::CGColorSpace::named(sys::CGColorSpace::sRGB),
                                              static_cast<std::uint32_t>(sys::CGImageAlphaInfo::premultipliedLast));
        auto bytes = context->makeImage()->encoded(sys::ImageFormat::png);
        const auto path = home() / name;
        // The bytes are written in binary mode. The temporary ofstream is destroyed at the end of
        // the statement, so the file is flushed and closed before the URL is returned and read.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->bytes()), static_cast<std::streamsize>(bytes->count()));
        return URL::fileURLWithPath(path.string());
    }
};

// Every unusable source must give an empty image. For each case that has a URL, nsImageWidth must
// still read 0, so a failed load records no size.
TEST_F(ImageExtTest, LoadersFallBackToTheEmptyImageAndLeaveTheSizeSlotsAlone) {
    const auto folder = URL::fileURLWithPath(home().string());
    const auto missing = URL::fileURLWithPath((home() / "missing.png").string());
    const auto text = URL::fileURLWithPath(writeFile("notes.png", "not a picture").string());
    struct Case {
        const char* name;
        std::optional<URL> url;
    };
    // The text file is named .png on purpose, so the extension alone must not make it load. The
    // folder and the missing file fail for other reasons.
    const Case cases[] = {{"no URL", std::nullopt}, {"a folder", folder}, {"a missing file", missing}, {"not an image", text}};
    for (const auto& c : cases) {
        EXPECT_TRUE(corvale::ImageExt::local(c.url).isEmpty()) << c.name;
        // nsImageWidth needs a URL, so the no-URL case checks only the returned image.
        if (c.url) {
            EXPECT_EQ(corvale::nsImageWidth(*c.url), 0) << c.name;
        }
    }
    // An unknown asset name and a path with no saved access both fall back to an empty image, the
    // same as the URL loaders.
    EXPECT_TRUE(corvale::ImageExt::path("no-such-asset").isEmpty());
    EXPECT_TRUE(corvale::ImageExt::localPathWithAutoRestoreAccess("/nowhere/with/no/bookmark.png").isEmpty());
    // The kit bundle's fallback is a symbol, not nothing.
    EXPECT_FALSE(corvale::ImageExt::moduelFileName("no-such-file", "png").isEmpty());
}

// After a successful load, the width and height stored for the URL are the PNG's pixel size, 300
// and 200 as written by writePng.
TEST_F(ImageExtTest, LocalWritesThePixelSizeIntoTheURLsSlots) {
    const URL url = writePng("photo.png");
    auto image = corvale::ImageExt::local(url);
    ASSERT_FALSE(image.isEmpty());
    EXPECT_EQ(corvale::nsImageWidth(url), 300);
    EXPECT_EQ(corvale::nsImageHeight(url), 200);
}

TEST_F(ImageExtTest, NoImageGivesATransparentImageOfTheSizeAndColourFillsIt) {
    // With no source image, the result still has the requested 40 x 20 size. Component 3 of a
    // pixel is alpha, and 0 there means the image is transparent.
    auto clear = corvale::ImageExt::nsNilable(nullptr, {40, 20}).nsImage();
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->size(), (CGSize{40, 20}));
    auto pixels = clear->cgImage();
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->pixel(5, 5)[3], 0);

    // Opaque sRGB red must come back as 255, 0 in the first two components and 255 in alpha.
    // Component 2 is not checked.
    auto red = corvale::imageWithColor(*sys::NSColor::colorWithSRGBRed(1, 0, 0, 1), {8, 4});
    ASSERT_TRUE(red && red->cgImage());
    EXPECT_EQ(red->size(), (CGSize{8, 4}));
    auto pixel = red->cgImage()->pixel(3, 2);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[3], 255);
}

// A 300 x 200 source redrawn at 30 x 20 must have backing pixels 30 wide, not just a 30-point size
// over the original bitmap.
TEST_F(ImageExtTest, AnImageDrawnFromAnotherIsThatSize) {
    auto source = sys::NSImage::contentsOf(writePng("source.png"));
    ASSERT_TRUE(source);
    auto drawn = corvale::ImageExt::nsNilable(source, {30, 20}).nsImage();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->size(), (CGSize{30, 20}));
    ASSERT_TRUE(drawn->cgImage());
    EXPECT_EQ(drawn->cgImage()->width(), 30u);
}

// NSImage::withSize gives an image with no bitmap, so sizeReal has no pixels to measure and
// returns the 12 x 34 point size.
TEST_F(ImageExtTest, SizeRealOfAnImageWithoutPixelsIsItsSize) {
    EXPECT_EQ(corvale::sizeReal(*sys::NSImage::withSize({12, 34})), (CGSize{12, 34}));
}

}  // namespace
