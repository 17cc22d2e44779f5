// PNGs written on every core: every layout of 8-bit samples, across many bands, must give
// back exactly the pixels it was given, in a file our own check and libvips both accept.
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "System/Foundation/URL.h"
#include "System/Graphics/ImageError.h"
#include "System/Graphics/ImageSource.h"
#include "tests/support/PngBytes.h"
#include "tests/support/TempHome.h"

namespace {

using sys::Data;
using sys::ImageFormat;
using sys::ImageSource;
using namespace corvale::test;

// A PNG of noise, stored without compression, in the colour type asked.
std::string noisePng(std::uint32_t width, std::uint32_t height, int colourType, int bands,
                     const std::vector<std::string>& extraChunks = {}) {
    std::mt19937 random(width * 31 + height + static_cast<std::uint32_t>(colourType));
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        for (std::uint32_t i = 0; i < width * static_cast<std::uint32_t>(bands); ++i)
            raw += static_cast<char>(random() & 0xff);
    }
    std::vector<std::string> chunks{pngHeaderChunk(width, height, 8, colourType)};
    chunks.insert(chunks.end(), extraChunks.begin(), extraChunks.end());
    chunks.push_back(pngChunk("IDAT", zlibStored(raw)));
    return pngFile(chunks);
}

// Decoded by libvips, for comparing pixels.
Data pixels(const Data& png) { return ImageSource::open(png)->encode(ImageFormat::tiff); }

TEST(PngWriterTest, EveryLayoutComesBackExactlyAcrossManyBands) {
    const struct {
        const char* what;
        int colourType, bands;
        std::uint32_t width, height;
    } cases[] = {
        {"grey", 0, 1, 700, 2000},
        {"grey and alpha", 4, 2, 700, 1500},
        {"RGB", 2, 3, 700, 1200},
        {"RGBA", 6, 4, 700, 900},
        {"one row", 2, 3, 5000, 1},
        {"one column", 6, 4, 1, 3000},
        {"rows of 60000 pixels", 6, 4, 60000, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Data original = Data::fromString(noisePng(c.width, c.height, c.colourType, c.bands));
        auto source = ImageSource::open(original);
        const Data written = source->encode(ImageFormat::png);
        const std::string file = written.string();
        ASSERT_GT(file.size(), 33u);
        EXPECT_EQ(static_cast<int>(file[25]), c.colourType) << "the layout is kept";
        int dataChunks = 0;
        for (const auto& [type, data] : pngChunks(file)) dataChunks += type == "IDAT";
        EXPECT_GE(dataChunks, 3);
        auto again = ImageSource::open(written);
        EXPECT_NO_THROW(again->validateStructure());
        EXPECT_EQ(pixels(written), pixels(original));
    }
}

TEST(PngWriterTest, TheColourProfileGoesWithThePicture) {
    auto photo = ImageSource::open(Data::contentsOf(
        sys::URL::fileURLWithPath(fixture("Graphics/profiled.jpg").string())));
    auto profileOf = [](const Data& png) {
        std::string profile;
        int profiles = 0;
        for (const auto& [type, data] : pngChunks(png.string()))
            if (type == "iCCP") ++profiles, profile = data;
        EXPECT_EQ(profiles, 1);
        return profile;
    };
    const Data ours = photo->encode(ImageFormat::png);
    sys::ImageEncodeOptions zlibSix;
    zlibSix.pngCompressionLevel = 6;
    const Data theLibrarys = photo->encode(ImageFormat::png, zlibSix);
    // The same profile, whichever writer: written again by ours, the chunks are the same.
    const std::string profile = profileOf(ImageSource::open(ours)->encode(ImageFormat::png));
    EXPECT_FALSE(profile.empty());
    EXPECT_EQ(profileOf(ImageSource::open(theLibrarys)->encode(ImageFormat::png)), profile);
    EXPECT_EQ(profileOf(ours), profile);
}

TEST(PngWriterTest, AWriterThatFailsStopsTheEncodeWithItsOwnError) {
    auto source = ImageSource::open(Data::fromString(noisePng(2000, 2000, 2, 3)));
    for (std::size_t failAfter : {std::size_t{0}, std::size_t{100}, std::size_t{3} << 20}) {
        SCOPED_TRACE(failAfter);
        std::size_t taken = 0;
        EXPECT_THROW(source->encode(ImageFormat::png,
                                    [&](const std::uint8_t*, std::size_t count) {
                                        taken += count;
                                        if (taken > failAfter) throw std::runtime_error("disk full");
                                    }),
                     std::runtime_error);
    }
    // The encoder is not left stuck: the next encode works.
    EXPECT_NO_THROW(source->encode(ImageFormat::png));
}

TEST(PngWriterTest, OtherLevelsAndSixteenBitsGoToTheLibrarysWriter) {
    // Stored data, zlib's smaller levels and 16-bit samples are written as libvips writes
    // them: one IDAT stream after the header, without the header's own chunk first.
    auto rgb = ImageSource::open(Data::fromString(noisePng(64, 64, 2, 3)));
    for (int level : {0, 6, 9}) {
        SCOPED_TRACE(level);
        sys::ImageEncodeOptions options;
        options.pngCompressionLevel = level;
        const Data written = rgb->encode(ImageFormat::png, options);
        EXPECT_EQ(pixels(written), pixels(rgb->data()));
    }
    auto grey16 = ImageSource::open(Data::contentsOf(sys::URL::fileURLWithPath(fixture("Graphics/grey16.png").string())));
    const std::string written = grey16->encode(ImageFormat::png).string();
    ASSERT_GT(written.size(), 33u);
    EXPECT_EQ(static_cast<int>(written[24]), 16) << "sixteen bits a sample are kept";
}

}  // namespace
