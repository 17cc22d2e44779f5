#include "System/Graphics/ImageSource.h"

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "System/Foundation/URL.h"
#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/PngChunks.h"
#include "tests/support/TempHome.h"

namespace {

using sys::Data;
using sys::ImageError;
using sys::ImageFormat;
using sys::ImageSource;

sys::URL fixtureURL(const std::string& name) {
    return sys::URL::fileURLWithPath(corvale::test::fixture("Graphics/" + name).string());
}

Data fixtureData(const std::string& name) { return Data::contentsOf(fixtureURL(name)); }

long openError(const sys::URL& url, const sys::ImageLimits& limits = {}) {
    try {
        ImageSource::open(url, limits);
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.domain(), sys::ImageErrorDomain) << error.localizedDescription();
        return error.code();
    }
    return 0;
}

// --- opening: format, header size, and what is refused -------------------------------------

struct OpenCase {
    const char* file;
    ImageFormat format;
    std::uint32_t width, height;   // as stored
    std::uint32_t shownWidth, shownHeight;
    bool alpha;
    bool decodes;  // every pixel decodes
};

const OpenCase kValid[] = {
    {"rgba.png", ImageFormat::png, 24, 16, 24, 16, true, true},
    {"grey16.png", ImageFormat::png, 24, 16, 24, 16, false, true},
    {"photo.jpg", ImageFormat::jpeg, 24, 16, 24, 16, false, true},
    {"rotated.jpg", ImageFormat::jpeg, 24, 16, 16, 24, false, true},
    {"cmyk.jpg", ImageFormat::jpeg, 24, 16, 24, 16, false, true},
    {"shapes.gif", ImageFormat::gif, 24, 16, 24, 16, true, true},
    {"page.tif", ImageFormat::tiff, 24, 16, 24, 16, true, true},
    {"tile.webp", ImageFormat::webp, 24, 16, 24, 16, true, true},
    {"rgb24.bmp", ImageFormat::bmp, 24, 16, 24, 16, false, true},
    {"rgba32.bmp", ImageFormat::bmp, 24, 16, 24, 16, true, true},
    {"photo.heic", ImageFormat::heic, 24, 16, 24, 16, true, true},
    // The header is sound, the data behind it is cut short: opens, never validates.
    {"truncated.png", ImageFormat::png, 64, 64, 64, 64, false, false},
    {"truncated.jpg", ImageFormat::jpeg, 64, 64, 64, 64, false, false},
    {"short.bmp", ImageFormat::bmp, 24, 16, 24, 16, false, false},
};

TEST(ImageSourceTest, OpensEachFormatFromItsHeader) {
    for (const auto& c : kValid) {
        SCOPED_TRACE(c.file);
        if (!sys::canDecode(c.format)) {
            std::printf("skipped %s: this libvips cannot decode it\n", c.file);
            continue;
        }
        auto source = ImageSource::open(fixtureURL(c.file));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->format(), c.format);
        EXPECT_EQ(source->typeIdentifier(), sys::typeIdentifier(c.format));
        EXPECT_EQ(source->pixelWidth(), c.width);
        EXPECT_EQ(source->pixelHeight(), c.height);
        EXPECT_EQ(source->orientedPixelWidth(), c.shownWidth);
        EXPECT_EQ(source->orientedPixelHeight(), c.shownHeight);
        if (c.format != ImageFormat::gif) {
            EXPECT_EQ(source->hasAlpha(), c.alpha);
        }
        EXPECT_EQ(source->isValid(), c.decodes);
        if (!c.decodes) {
            try {
                source->validate();
                ADD_FAILURE() << "validate() accepted damaged data";
            } catch (const ImageError& error) {
                EXPECT_EQ(error.code(), ImageError::corrupt);
            }
        }
        EXPECT_EQ(source->data(), fixtureData(c.file));
    }
}

TEST(ImageSourceTest, RefusesWhatIsNotAnImageOrTooLarge) {
    const struct {
        const char* file;
        long code;
    } cases[] = {
        {"text.png", ImageError::notAnImage},  // the name says PNG, the bytes do not
        {"empty.png", ImageError::notAnImage},
        {"bomb.png", ImageError::tooLarge},     // 100000 x 100000 declared in 69 bytes
        {"bomb.gif", ImageError::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(openError(fixtureURL(c.file)), c.code);
        EXPECT_FALSE(ImageSource::createWithURL(fixtureURL(c.file)));
    }
}

TEST(ImageSourceTest, LimitsAreCheckedBeforeDecoding) {
    // rgba.png and rgb24.bmp are 24 x 16 = 384 pixels, in fewer than 2000 bytes.
    const struct {
        const char* what;
        sys::ImageLimits limits;
        long code;
    } cases[] = {
        {"default", {}, 0},
        {"exactly the pixel count", {24, 16, 384, 1 << 20}, 0},
        {"one pixel fewer", {24, 16, 383, 1 << 20}, ImageError::tooLarge},
        {"narrower", {23, 1000, 1000000, 1 << 20}, ImageError::tooLarge},
        {"lower", {1000, 15, 1000000, 1 << 20}, ImageError::tooLarge},
        {"fewer bytes", {1000, 1000, 1000000, 100}, ImageError::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same picture through libvips' reader and through our own.
        EXPECT_EQ(openError(fixtureURL("rgba.png"), c.limits), c.code);
        EXPECT_EQ(openError(fixtureURL("rgb24.bmp"), c.limits), c.code);
    }
}

TEST(ImageSourceTest, TheProcessWideLimitIsASetting) {
    const auto saved = sys::ImageLimits::current();
    sys::ImageLimits small = saved;
    small.maxPixels = 100;
    sys::ImageLimits::setCurrent(small);
    EXPECT_FALSE(ImageSource::createWithURL(fixtureURL("rgba.png")));
    sys::ImageLimits::setCurrent(saved);
    EXPECT_TRUE(ImageSource::createWithURL(fixtureURL("rgba.png")));
}

using ImageSourceFileTest = corvale::test::TempHome;

TEST_F(ImageSourceFileTest, FileErrorsAreCocoaFileErrors) {
    const auto fifo = home() / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string path;
        long code;
    } cases[] = {
        {"missing", corvale::test::fixture("Graphics/no-such-file.png").string(), sys::NSFileReadNoSuchFileError},
        {"a folder", corvale::test::fixture("Graphics").string(), sys::NSFileReadUnknownError},
        // Nothing ever writes to the pipe: reading it would wait for good.
        {"a pipe", fifo.string(), sys::NSFileReadUnknownError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ImageSource::open(sys::URL::fileURLWithPath(c.path));
            ADD_FAILURE() << "opened";
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.domain(), sys::NSCocoaErrorDomain);
            EXPECT_EQ(error.code(), c.code);
        }
    }
}

// --- PNG chunks: whole files pass, damaged ones fail, no pixel decoded ------------------------

TEST(ImageSourceTest, PngChunksTellWholeFilesFromDamagedOnes) {
    // rgba.png: signature, IHDR at 8, one IDAT at 33 (467 bytes of data), IEND at 512..524.
    const std::string png = fixtureData("rgba.png").string();
    ASSERT_EQ(png.size(), 524u);
    const std::string signature = png.substr(0, 8), ihdr = png.substr(8, 25), idat = png.substr(33, 479),
                      iend = png.substr(512);
    auto changed = [&](std::size_t at) {
        std::string bytes = png;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    std::string hugeLength = png;
    hugeLength.replace(33, 4, std::string("\x80\0\0\0", 4));
    const struct {
        const char* what;
        std::string bytes;
        bool whole;
    } cases[] = {
        {"the file as it is", png, true},
        {"bytes after IEND, which readers ignore", png + "trailing", true},
        {"cut inside the pixel data", png.substr(0, 200), false},
        {"cut before IEND", png.substr(0, 512), false},
        {"cut inside IEND's checksum", png.substr(0, 522), false},
        {"only the signature", signature, false},
        {"a byte of pixel data changed", changed(100), false},
        {"a byte of the header changed", changed(20), false},
        {"a checksum changed", changed(510), false},
        {"an impossible chunk length", hugeLength, false},
        {"no pixel data", signature + ihdr + iend, false},
        {"the header after the pixel data", signature + idat + ihdr + iend, false},
        {"two headers", signature + ihdr + ihdr + idat + iend, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        if (c.whole) {
            EXPECT_NO_THROW(sys::detail::checkPngChunks(bytes, c.bytes.size()));
        } else {
            try {
                sys::detail::checkPngChunks(bytes, c.bytes.size());
                ADD_FAILURE() << "accepted";
            } catch (const ImageError& error) {
                EXPECT_EQ(error.code(), ImageError::corrupt);
            }
        }
    }
}

TEST(ImageSourceTest, ValidateStructureChecksPngChunksAndDecodesTheRest) {
    // A truncated PNG is refused by its chunks alone; other formats are decoded in full.
    for (const char* file : {"truncated.png", "truncated.jpg", "short.bmp"}) {
        SCOPED_TRACE(file);
        EXPECT_THROW(ImageSource::open(fixtureURL(file))->validateStructure(), ImageError);
    }
    for (const char* file : {"rgba.png", "grey16.png", "photo.jpg", "rgb24.bmp"}) {
        SCOPED_TRACE(file);
        EXPECT_NO_THROW(ImageSource::open(fixtureURL(file))->validateStructure());
    }
}

// --- sniffing ------------------------------------------------------------------------------

TEST(ImageSourceTest, SniffsBySignatureOnly) {
    const struct {
        const char* what;
        std::string bytes;
        std::optional<ImageFormat> format;
    } cases[] = {
        {"png", std::string("\x89PNG\r\n\x1a\n", 8), ImageFormat::png},
        {"jpeg", "\xff\xd8\xff\xe0", ImageFormat::jpeg},
        {"gif87", "GIF87a", ImageFormat::gif},
        {"tiff little-endian", std::string("II*\0", 4), ImageFormat::tiff},
        {"tiff big-endian", std::string("MM\0*", 4), ImageFormat::tiff},
        {"webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), ImageFormat::webp},
        {"a wave file is RIFF too", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt},
        {"bmp", std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), ImageFormat::bmp},
        {"text starting with BM", "BMW owners club newsletter", std::nullopt},
        {"heic", std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24), ImageFormat::heic},
        {"heif", std::string("\0\0\0\x14" "ftypmif1\0\0\0\0mif1", 20), ImageFormat::heif},
        {"avif is not ours", std::string("\0\0\0\x18" "ftypavif\0\0\0\0mif1avif", 24), std::nullopt},
        {"mp4 video", std::string("\0\0\0\x18" "ftypisom\0\0\0\0isomavc1", 24), std::nullopt},
        {"cut-off png signature", std::string("\x89PNG", 4), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sys::sniffImageFormat(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.format);
    }
}

TEST(ImageSourceTest, TypeIdentifiersRoundTrip) {
    for (auto format : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::gif, ImageFormat::tiff,
                        ImageFormat::webp, ImageFormat::bmp, ImageFormat::heic, ImageFormat::heif})
        EXPECT_EQ(sys::imageFormatForTypeIdentifier(sys::typeIdentifier(format)), format);
    EXPECT_STREQ(sys::typeIdentifier(ImageFormat::gif), "com.compuserve.gif");
    EXPECT_STREQ(sys::typeIdentifier(ImageFormat::webp), "org.webmproject.webp");
    EXPECT_FALSE(sys::imageFormatForTypeIdentifier("public.utf8-plain-text"));
}

// --- encoding ------------------------------------------------------------------------------

TEST(ImageSourceTest, EncodesEveryReadableFormatToEveryWritableOne) {
    const ImageFormat targets[] = {ImageFormat::png, ImageFormat::jpeg, ImageFormat::tiff,
                                   ImageFormat::bmp, ImageFormat::gif, ImageFormat::webp};
    for (const auto& c : kValid) {
        if (!c.decodes || !sys::canDecode(c.format)) continue;
        auto source = ImageSource::open(fixtureURL(c.file));
        for (auto target : targets) {
            SCOPED_TRACE(std::string(c.file) + " -> " + sys::typeIdentifier(target));
            if (!sys::canEncode(target)) continue;
            Data encoded = source->encode(target);
            auto again = ImageSource::open(encoded);
            EXPECT_EQ(again->format(), target);
            // Written upright: the orientation tag is applied, not copied.
            EXPECT_EQ(again->orientedPixelWidth(), c.shownWidth);
            EXPECT_EQ(again->orientedPixelHeight(), c.shownHeight);
            EXPECT_EQ(again->pixelWidth(), c.shownWidth);
            EXPECT_TRUE(again->isValid());
        }
    }
}

TEST(ImageSourceTest, BmpPixelsSurviveExactly) {
    // The fixtures hold the same pixels: PNG with alpha, 32-bit BMP with alpha, 24-bit BMP
    // without. Re-encoding to BMP must give back the very bytes.
    EXPECT_EQ(ImageSource::open(fixtureData("rgba.png"))->encode(ImageFormat::bmp), fixtureData("rgba32.bmp"));
    EXPECT_EQ(ImageSource::open(fixtureData("rgba32.bmp"))->encode(ImageFormat::bmp), fixtureData("rgba32.bmp"));
    EXPECT_EQ(ImageSource::open(fixtureData("rgb24.bmp"))->encode(ImageFormat::bmp), fixtureData("rgb24.bmp"));
}

TEST(ImageSourceTest, PngCompressionLevelsAllGiveTheSamePicture) {
    auto source = ImageSource::open(fixtureURL("rgba.png"));
    const Data reference = source->encode(ImageFormat::bmp);
    // Out-of-range levels are taken as the nearest one.
    for (int level : {-1, 0, 2, 6, 9, 42}) {
        SCOPED_TRACE(level);
        sys::ImageEncodeOptions options;
        options.pngCompressionLevel = level;
        auto png = ImageSource::open(source->encode(ImageFormat::png, options));
        EXPECT_EQ(png->format(), ImageFormat::png);
        EXPECT_EQ(png->encode(ImageFormat::bmp), reference);
    }
}

TEST(ImageSourceTest, DamagedDataFailsToEncode) {
    auto source = ImageSource::open(fixtureURL("truncated.png"));
    EXPECT_THROW(source->encode(ImageFormat::jpeg), ImageError);
    auto bmp = ImageSource::open(fixtureURL("short.bmp"));
    EXPECT_THROW(bmp->encode(ImageFormat::png), ImageError);
}

TEST(ImageSourceTest, ManyThreadsOpenAndEncodeAtOnce) {
    const Data jpeg = fixtureData("photo.jpg");
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 5; ++k) {
                auto source = ImageSource::create(jpeg);
                if (source && ImageSource::open(source->encode(ImageFormat::png))->pixelWidth() == 24) ++good;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 40);
}

}  // namespace
