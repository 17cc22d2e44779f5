/*
 * Checks that a CIImage built from an image source gives the same pixels whether it decodes lazily
 * or at once, even after scaling, inverting and blurring. It also checks what happens when the
 * source is damaged, or when its file changes after validation. Each test runs in the TempHome
 * fixture, whose home() directory the second test writes its file into.
 */
#include "System/Graphics/CIImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "System/Foundation/URL.h"
#include "System/Graphics/CIFilter.h"
#include "System/Graphics/ImageSource.h"
#include "System/Graphics/detail/PixelRows.h"
#include "tests/support/TempHome.h"

namespace {

using CIImageTest = corvale::test::TempHome;

// A 400 by 300 JPEG of smooth gradients: resamplers agree on it to a level or two.
sys::Data gradientJPEG() {
    // Channels rise with position: at x = 200, red is 200 × 255 / 400 = 127. Blue mixes both axes
    // over w + h = 700, and every product stays well inside 32 bits.
    constexpr std::uint32_t w = 400, h = 300;
    std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            auto* p = rgba.data() + (std::size_t{y} * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>((x + y) * 255 / (w + h));
            p[3] = 255;
        }
    sys::detail::RGBARows rows(w, h, rgba.data());
    return sys::ImageSource::encode(rows, sys::ImageFormat::jpeg, {.compressionFactor = 0.95});
}

std::shared_ptr<sys::CIImage> filtered(const std::shared_ptr<sys::CIImage>& image, const char* name,
                                       std::function<void(sys::CIFilter&)> set = {}) {
    // named() is dereferenced unchecked, so callers pass only known filter names. The input image
    // is set before the optional setter adds its own keys.
    auto filter = sys::CIFilter::named(name);
    filter->setValue(image, sys::kCIInputImageKey);
    if (set) set(*filter);
    return filter->outputImage();
}

int largestDifference(const sys::CIImage& a, const sys::CIImage& b) {
    int most = 0;
    // Bytes promote to int before subtracting, so abs catches negative differences. b must hold at
    // least as many bytes as a, which callers assert first.
    for (std::size_t i = 0; i < a.rgba().size(); ++i) most = std::max(most, std::abs(a.rgba()[i] - b.rgba()[i]));
    return most;
}

TEST_F(CIImageTest, StepsOnACheckedSourceJoinItsDecodeAndGiveWhatTheDecodedPictureGives) {
    auto source = sys::ImageSource::open(gradientJPEG());
    source->validate();
    auto later = sys::CIImage::fromSource(source);  // decoded when first read
    auto now = sys::CIImage::fromSource(*source);   // decoded at once
    ASSERT_TRUE(later && now);
    const struct {
        const char* label;
        std::function<std::shared_ptr<sys::CIImage>(const std::shared_ptr<sys::CIImage>&)> apply;
        std::uint32_t width, height;
        int tolerance;  // the decoder's own shrinking differs from the kernel's by a few levels
    } rows[] = {
        {"nothing", [](const auto& i) { return i; }, 400, 300, 0},
        {"a quarter, Lanczos",
         [](const auto& i) { return filtered(i, "CILanczosScaleTransform", [](auto& f) { f.setValue(0.25, sys::kCIInputScaleKey); }); },
         100, 75, 4},
        {"a half, then inverted",
         [](const auto& i) {
             return filtered(filtered(i, "CILanczosScaleTransform", [](auto& f) { f.setValue(0.5, sys::kCIInputScaleKey); }),
                             "CIColorInvert");
         },
         200, 150, 1},
        {"blurred", [](const auto& i) { return filtered(i, "CIGaussianBlur", [](auto& f) { f.setValue(2.0, "inputRadius"); }); },
         400, 300, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The same chain runs on both images, and the lazy image's steps join its decode. Sizes
        // must still match, for example 400 × 0.25 = 100 by 300 × 0.25 = 75. Bytes must agree
        // within the row's tolerance.
        auto a = row.apply(later), b = row.apply(now);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->width(), row.width);
        EXPECT_EQ(a->height(), row.height);
        ASSERT_EQ(a->rgba().size(), b->rgba().size());
        EXPECT_LE(largestDifference(*a, *b), row.tolerance);
    }
}

TEST_F(CIImageTest, ADamagedSourceGivesNoImageAndOneChangedSinceGivesATransparentOne) {
    auto bytes = gradientJPEG();
    // The first half of the JPEG: fromSource must give no image rather than a partial one.
    auto cut = sys::Data(bytes.bytes(), bytes.count() / 2);
    EXPECT_FALSE(sys::CIImage::fromSource(sys::ImageSource::open(cut)));

    const auto path = home() / "photo.jpg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.bytes()), static_cast<std::streamsize>(bytes.count()));
    auto source = sys::ImageSource::open(sys::URL::fileURLWithPath(path.string()));
    source->validate();
    auto image = sys::CIImage::fromSource(source);
    ASSERT_TRUE(image);
    // The file is overwritten after validation but before the image's pixels are first read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "replaced by something else entirely";
    ASSERT_EQ(image->rgba().size(), std::size_t{400} * 300 * 4);
    // The validated size survives, but the pixels come out fully transparent: every byte matches
    // an all-zero 400 by 300 image.
    EXPECT_EQ(largestDifference(*image, *sys::CIImage::fromRGBA(400, 300, std::vector<std::uint8_t>(400 * 300 * 4, 0))), 0);
}

}  // namespace
