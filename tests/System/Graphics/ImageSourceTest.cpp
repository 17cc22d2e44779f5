/*
 * Exercises ImageSource from opening through validation to encoding, on fixture files and on bytes
 * built or patched in the tests. Opening reads only the header: it yields the format, stored and
 * oriented size, alpha and orientation. It refuses non-images, pictures past ImageLimits and
 * unreadable files, with errors in the image or the file error domain. validate() and
 * validateStructure() then check the data, and the PNG chunk checker is called on its own so its
 * rules can be tested apart from a decoder. The decode budget refuses, before decoding, pictures
 * whose decoder would hold too much. Encoding is tested across formats, compression levels and
 * threads.
 */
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
#include "tests/support/PngBytes.h"
#include "tests/support/TempHome.h"

namespace {

using sys::Data;
using sys::ImageError;
using sys::ImageFormat;
using sys::ImageSource;

// Every fixture this file uses lives in the Graphics folder.
sys::URL fixtureURL(const std::string& name) {
    return sys::URL::fileURLWithPath(corvale::test::fixture("Graphics/" + name).string());
}

Data fixtureData(const std::string& name) { return Data::contentsOf(fixtureURL(name)); }

// Returns the code of the error open() throws, or 0 when the file opens. Any error must be in the
// image domain, so a file error still returns its code but also fails the test.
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
    // For JPEGs this is the frame's size before the orientation tag is applied.
    std::uint32_t width, height;   // as stored
    // Size after the orientation is applied: rotated.jpg is stored 24 x 16 and shown 16 x 24.
    std::uint32_t shownWidth, shownHeight;
    // Checked only for formats other than GIF.
    bool alpha;
    bool decodes;  // every pixel decodes
};

// Rows marked not decoding open from a sound header but carry damaged data, so isValid() must be
// false and validate() must throw corrupt.
const OpenCase kValid[] = {
    {"rgba.png", ImageFormat::png, 24, 16, 24, 16, true, true},
    {"grey16.png", ImageFormat::png, 24, 16, 24, 16, false, true},
    {"interlaced.png", ImageFormat::png, 13, 11, 13, 11, true, true},
    {"exif.jpg", ImageFormat::jpeg, 1, 1, 1, 1, false, true},
    {"progressive.jpg", ImageFormat::jpeg, 24, 16, 24, 16, false, true},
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
    // Whole chunks, good checksums, and image data that does not inflate.
    {"undecodable.png", ImageFormat::png, 1, 1, 1, 1, false, false},
    {"truncated.jpg", ImageFormat::jpeg, 64, 64, 64, 64, false, false},
    {"short.bmp", ImageFormat::bmp, 24, 16, 24, 16, false, false},
};

// Checks every header value against the table, but leaves GIF's alpha unchecked. For damaged rows,
// validate() must fail as corrupt. In every case, data() must hand back exactly the file's bytes.
TEST(ImageSourceTest, OpensEachFormatFromItsHeader) {
    for (const auto& c : kValid) {
        SCOPED_TRACE(c.file);
        // A format canDecode rejects is reported and skipped rather than failed.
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

// open() must throw each file's code, and createWithURL must return nothing for the same file, so
// both entry points refuse alike.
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

// Each of the four limit values is tried at its edge. With 384 as the third value, 24 x 16 = 384
// pixels opens, while 383 refuses it. A first value of 23 or a second of 15 refuses on that side
// alone, and 100 as the fourth refuses by size in bytes.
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
    // Makes a named pipe in the temporary home that only the owner may read or write.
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

// The check passes whole files and refuses the others as corrupt, nothing else.
void expectPngChunks(const std::string& png, bool whole) {
    // checkPngChunks takes raw bytes, so the string's buffer is viewed in place.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
    if (whole) {
        EXPECT_NO_THROW(sys::detail::checkPngChunks(bytes, png.size()));
        return;
    }
    try {
        sys::detail::checkPngChunks(bytes, png.size());
        ADD_FAILURE() << "accepted";
    } catch (const ImageError& error) {
        EXPECT_EQ(error.code(), ImageError::corrupt);
    }
}

TEST(ImageSourceTest, PngChunksTellWholeFilesFromDamagedOnes) {
    // rgba.png: signature, IHDR at 8, one IDAT at 33 (467 bytes of data), IEND at 512..524.
    const std::string png = fixtureData("rgba.png").string();
    ASSERT_EQ(png.size(), 524u);
    // Splits the file along its chunks (8 + 25 = 33, 33 + 479 = 512, then IEND's last 12 bytes),
    // so the pieces can be put back in other orders.
    const std::string signature = png.substr(0, 8), ihdr = png.substr(8, 25), idat = png.substr(33, 479),
                      iend = png.substr(512);
    // Flips the lowest bit of one byte. Offset 100 lies in IDAT's data, 20 in IHDR's data and 510
    // in IDAT's checksum, so each change breaks a chunk's checksum.
    auto changed = [&](std::size_t at) {
        std::string bytes = png;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    std::string hugeLength = png;
    // Writes 0x80000000, big-endian, into IDAT's length field: past the end of the file and past
    // the largest length PNG allows.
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
        expectPngChunks(c.bytes, c.whole);
    }
}

// Builds small PNGs with the support helpers and checks that the image data, once inflated, holds
// exactly the rows its header implies. For 4 x 3 RGB at 8 bits, that is 3 rows of 1 + 12 bytes, 39
// bytes in all. Row count, filter type, stream end, checksum, chunk order, interlacing, bit depth
// and palette are each broken once. Every passing case must also open as valid, so the checker
// never refuses what the decoder reads.
TEST(ImageSourceTest, PngImageDataMustInflateToExactlyTheRowsOfItsHeader) {
    using corvale::test::bigEndian32;
    using corvale::test::pngChunk;
    using corvale::test::pngFile;
    using corvale::test::pngHeaderChunk;
    using corvale::test::zlibStored;
    // 4 x 3 RGB, 8 bits: three rows of a filter byte and twelve samples.
    const std::string row(12, '\x55');
    // Puts each filter byte in front of its row, so rows({0, 0, 0}) gives 39 bytes.
    auto rows = [&](std::initializer_list<char> filters) {
        std::string raw;
        for (char filter : filters) raw += filter + row;
        return raw;
    };
    const std::string rgb = pngHeaderChunk(4, 3, 8, 2);
    const std::string whole = zlibStored(rows({0, 0, 0}));
    auto rgbPng = [&](const std::string& data) { return pngFile({rgb, pngChunk("IDAT", data)}); };
    // 3 x 2 interlaced: passes 1, 4, 6 and 7 have pixels (one, one, one and three of them),
    // the others none at all.
    const std::string px(3, '\x20');
    // Each non-empty Adam7 pass row is a filter byte followed by three bytes per pixel. The first
    // three passes have one pixel each, 4 bytes apiece, and the last has three pixels, 10 bytes:
    // 22 in all.
    const std::string adam7 = std::string(1, 0) + px + std::string(1, 0) + px + std::string(1, 0) + px +
                              std::string(1, 0) + px + px + px;
    const std::string palette = pngChunk("PLTE", std::string(6, '\x10'));
    const std::string indexed = pngHeaderChunk(4, 3, 8, 3);
    // Fifteen bytes form three rows, each a filter byte and four one-byte indices, for a palette
    // of two three-byte entries.
    const std::string indexRows = std::string("\0\x01\0\x01\0" "\0\0\x01\0\x01" "\0\x01\x01\0\0", 15);
    const struct {
        const char* what;
        std::string png;
        bool whole;
    } cases[] = {
        {"every row, each with filter 0", rgbPng(whole), true},
        {"the five filter types", pngFile({pngHeaderChunk(4, 5, 8, 2), pngChunk("IDAT", zlibStored(rows({0, 1, 2, 3, 4})))}), true},
        {"a filter type past the five", rgbPng(zlibStored(rows({0, 5, 0}))), false},
        {"one row missing", rgbPng(zlibStored(rows({0, 0}))), false},
        {"one byte too many", rgbPng(zlibStored(rows({0, 0, 0}) + "x")), false},
        {"a stream without its end", rgbPng(whole.substr(0, whole.size() - 4)), false},
        {"a wrong Adler-32", rgbPng(zlibStored(rows({0, 0, 0}), 12345)), false},
        {"bytes after the stream's end", rgbPng(whole + "junk"), false},
        {"only a zlib header", rgbPng("\x78\x9c"), false},
        {"a stream over three IDAT chunks",
         pngFile({rgb, pngChunk("IDAT", whole.substr(0, 5)), pngChunk("IDAT", whole.substr(5, 20)),
                  pngChunk("IDAT", whole.substr(25))}),
         true},
        {"IDAT chunks split by another chunk",
         pngFile({rgb, pngChunk("IDAT", whole.substr(0, 20)), pngChunk("tEXt", "a\0b"), pngChunk("IDAT", whole.substr(20))}),
         false},
        {"ancillary chunks around the data", pngFile({rgb, pngChunk("gAMA", bigEndian32(45455)), pngChunk("IDAT", whole),
                                                      pngChunk("tEXt", "a\0b")}),
         true},
        {"interlaced, every pass", pngFile({pngHeaderChunk(3, 2, 8, 2, 1), pngChunk("IDAT", zlibStored(adam7))}), true},
        {"interlaced, the last pass short",
         pngFile({pngHeaderChunk(3, 2, 8, 2, 1), pngChunk("IDAT", zlibStored(adam7.substr(0, adam7.size() - 3)))}), false},
        {"an unknown interlace method", pngFile({pngHeaderChunk(4, 3, 8, 2, 2), pngChunk("IDAT", whole)}), false},
        {"a depth RGB does not have", pngFile({pngHeaderChunk(4, 3, 4, 2), pngChunk("IDAT", whole)}), false},
        {"a palette picture", pngFile({indexed, palette, pngChunk("IDAT", zlibStored(indexRows))}), true},
        {"a palette picture without its palette", pngFile({indexed, pngChunk("IDAT", zlibStored(indexRows))}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectPngChunks(c.png, c.whole);
        // What passes the check, the decoder reads.
        if (c.whole) {
            // The data is opened from memory, and isValid() must agree with the checker.
            EXPECT_TRUE(ImageSource::open(Data(c.png.data(), c.png.size()))->isValid());
        }
    }
}

// Inserts a tRNS or an eXIf chunk right after IHDR, which ends at byte 33 of grey16.png. open()
// must report alpha and orientation from those chunks. With orientation 6, the oriented width
// becomes the stored height, 16. validateStructure() must still pass, so the inserted chunks keep
// the file whole.
TEST(ImageSourceTest, APngHeaderTellsTransparencyAndOrientationWithoutTheCodec) {
    using corvale::test::pngChunk;
    // EXIF as TIFF lays it out: one directory holding the orientation, 6 (turned a quarter).
    const std::string exif = std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    const std::string png = fixtureData("grey16.png").string();  // 24 x 16, grey, no alpha
    const std::string head = png.substr(0, 33), rest = png.substr(33);
    const struct {
        const char* what;
        std::string bytes;
        bool alpha;
        int orientation;
    } cases[] = {
        {"as it is", png, false, 1},
        {"with transparency", head + pngChunk("tRNS", std::string(2, '\0')) + rest, true, 1},
        {"with an orientation", head + pngChunk("eXIf", exif) + rest, false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = ImageSource::open(Data(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(source->hasAlpha(), c.alpha);
        EXPECT_EQ(source->orientation(), c.orientation);
        EXPECT_EQ(source->orientedPixelWidth(), c.orientation == 6 ? 16u : 24u);
        EXPECT_NO_THROW(source->validateStructure());
    }
}

// Encodes JPEGs tagged with orientation 6 to PNG and counts the output's eXIf chunks: exactly one
// is allowed, and the written PNG reports orientation 1.
TEST(ImageSourceTest, AWrittenPngHasOneExifBlockSayingItIsUpright) {
    // libvips' PNG writer repeats the eXIf chunk after the image data; PNG allows one.
    for (const char* file : {"exif.jpg", "rotated.jpg"}) {
        SCOPED_TRACE(file);
        auto source = ImageSource::open(fixtureURL(file));
        ASSERT_EQ(source->orientation(), 6);
        const Data png = source->encode(ImageFormat::png);
        int exifChunks = 0;
        for (const auto& [type, data] : corvale::test::pngChunks(png.string())) {
            if (type != "eXIf") continue;
            ++exifChunks;
            auto again = ImageSource::open(png);
            EXPECT_EQ(again->orientation(), 1);
        }
        EXPECT_EQ(exifChunks, 1);
        // The PNG's stored size equals the source's oriented size, so the rotation went into the
        // pixels.
        auto again = ImageSource::open(png);
        EXPECT_EQ(again->pixelWidth(), source->orientedPixelWidth());
        EXPECT_EQ(again->pixelHeight(), source->orientedPixelHeight());
        EXPECT_TRUE(again->isValid());
    }
}

// Edits photo.jpg around its first FF C0 frame marker. Fill bytes before a marker are accepted. A
// cut at or inside the frame header, a zero height, or a start-of-scan marker placed first must
// make open() throw corrupt.
TEST(ImageSourceTest, AJpegHeaderIsReadFromItsSegmentsAlone) {
    const std::string photo = fixtureData("photo.jpg").string();  // 24 x 16, three components
    const std::size_t frame = photo.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    std::string noHeight = photo;
    // After the marker (2 bytes), the segment length (2) and the precision (1), bytes +5 and +6
    // hold the big-endian height; zeroing both gives a height of 0.
    noHeight[frame + 5] = 0;
    noHeight[frame + 6] = 0;
    const struct {
        const char* what;
        std::string bytes;
        bool readable;
    } cases[] = {
        {"as it is", photo, true},
        {"fill bytes before a marker", photo.substr(0, 2) + "\xff\xff" + photo.substr(2), true},
        {"cut before its frame header", photo.substr(0, frame), false},
        {"cut inside its frame header", photo.substr(0, frame + 6), false},
        {"a frame of no height", noHeight, false},
        {"image data before the frame header", photo.substr(0, 2) + std::string("\xff\xda\0\x02", 4) + photo.substr(2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            auto source = ImageSource::open(Data(c.bytes.data(), c.bytes.size()));
            // Reaching here means the bytes opened, which only the readable cases may do.
            EXPECT_TRUE(c.readable);
            EXPECT_EQ(source->pixelWidth(), 24u);
            EXPECT_EQ(source->pixelHeight(), 16u);
        } catch (const ImageError& error) {
            EXPECT_FALSE(c.readable) << error.localizedDescription();
            EXPECT_EQ(error.code(), ImageError::corrupt);
        }
    }
}

// --- the decode budget ---------------------------------------------------------------------

TEST(ImageSourceTest, WhatADecoderMustHoldIsRefusedPastTheBudgetBeforeDecoding) {
    // A budget of 500 bytes: pictures that stream decode whatever their size, those whose
    // decoder holds the picture (about 4 bytes a pixel; 24 x 16, or 13 x 11 interlaced) are
    // refused.
    sys::ImageLimits limits;
    // The budget is lowered on a copy passed to open(), not on the process-wide limits.
    limits.decodeBudget = 500;
    const struct {
        const char* file;
        bool validates;  // within the budget
        bool encodes;
    } cases[] = {
        {"rgba.png", true, true},
        {"interlaced.png", false, false},  // Adam7: the whole picture first
        {"photo.jpg", true, true},
        {"progressive.jpg", false, false},  // every scan before a row is whole
        {"rotated.jpg", true, false},      // decodes in a stream, turning it holds it
        {"rgb24.bmp", true, true},
        {"tile.webp", false, false},
        {"shapes.gif", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto source = ImageSource::open(fixtureURL(c.file), limits);
        // Runs a call and turns its outcome into 0, or into the code of the image error it throws,
        // so validate and encode are compared the same way.
        auto code = [&](auto call) -> long {
            try {
                call();
                return 0;
            } catch (const ImageError& error) {
                return error.code();
            }
        };
        EXPECT_EQ(code([&] { source->validate(); }), c.validates ? 0L : long{ImageError::tooLarge});
        // Encoding can need more than validating: rotated.jpg decodes as a stream, but turning it
        // needs the whole picture, so only its encode is refused.
        EXPECT_EQ(code([&] { source->encode(ImageFormat::png); }), c.encodes ? 0L : long{ImageError::tooLarge});
    }
}

// Both files open, since their sizes are within the pixel limits; validate() must then refuse them
// from the budget and say so in MiB. At about 4 bytes a pixel, 14000 x 14000 needs some 748 MiB
// and 12000 x 12000 some 549 MiB, both past 512.
TEST(ImageSourceTest, FewBytesThatWouldDecodeToHundredsOfMegabytesAreRefusedAtOnce) {
    // flat.webp: 30 bytes of one colour, 14000 x 14000; flat.gif: 35 bytes, 12000 x 12000.
    // Within the pixel limits, past the default budget of 512 MiB.
    for (const char* file : {"flat.webp", "flat.gif"}) {
        SCOPED_TRACE(file);
        auto source = ImageSource::open(fixtureURL(file));
        try {
            source->validate();
            ADD_FAILURE() << "decoded";
        } catch (const ImageError& error) {
            EXPECT_EQ(error.code(), ImageError::tooLarge);
            EXPECT_NE(error.localizedDescription().find("MiB"), std::string::npos) << error.localizedDescription();
        }
    }
}

TEST_F(ImageSourceFileTest, ABitmapOfAnySizeStreamsFromItsFile) {
    // A bitmap whose header declares 12000 x 12000 (432 MB of rows), made sparse so the test
    // writes only the header: it opens and is whole without a row being read...
    auto bitmap = [&](const std::string& name, std::uint32_t width, std::uint32_t height) {
        // Builds the 14-byte file header and the 40-byte info header by hand, little-endian.
        std::string header = "BM" + std::string(12, '\0');
        // Pads each row of 24-bit pixels to a multiple of four bytes: width 5 gives 15, rounded up
        // to 16; width 12000 gives 36000 exactly.
        const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
        // Header plus rows, computed in 64 bits: 54 + 36000 x 12000 = 432,000,054 bytes for the
        // huge case.
        const std::uint64_t size = 54 + std::uint64_t{stride} * height;
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(v >> (8 * i));
        };
        put32(2, static_cast<std::uint32_t>(size));
        put32(10, 54);
        header += std::string(40, '\0');
        put32(14, 40);
        put32(18, width);
        put32(22, height);
        // The bitmap has 1 plane and 24 bits per pixel, and the compression field stays 0.
        header[26] = 1;
        header[28] = 24;
        const auto path = writeFile(name, header);
        // The file reaches its declared size by resizing, so no row is ever written by the test.
        std::filesystem::resize_file(path, size);
        return sys::URL::fileURLWithPath(path.string());
    };
    auto huge = ImageSource::open(bitmap("huge.bmp", 12000, 12000));
    EXPECT_EQ(huge->pixelWidth(), 12000u);
    EXPECT_NO_THROW(huge->validateStructure());
    EXPECT_TRUE(huge->inFile());

    // ...and one of 3 MB of rows encodes under a budget of a few kilobytes.
    sys::ImageLimits limits;
    limits.decodeBudget = 4096;
    auto large = ImageSource::open(bitmap("large.bmp", 1200, 900), limits);
    // 1200 x 900 at 3600 bytes a row is 3,240,000 bytes of rows, encoded under a budget of 4096
    // bytes.
    auto png = ImageSource::open(large->encode(ImageFormat::png));
    EXPECT_EQ(png->pixelWidth(), 1200u);
    EXPECT_EQ(png->pixelHeight(), 900u);
    EXPECT_NO_THROW(png->validateStructure());
}

// Overwrites the file with grey16.png after open(). validateStructure() must notice the change and
// fail with the file read error, rather than read the new contents as the opened picture.
TEST_F(ImageSourceFileTest, AFileChangedAfterItWasOpenedIsNotRead) {
    const auto path = home() / "photo.png";
    std::filesystem::copy_file(fixtureURL("rgba.png").path(), path);
    auto source = ImageSource::open(sys::URL::fileURLWithPath(path.string()));
    writeFile("photo.png", fixtureData("grey16.png").string());
    try {
        source->validateStructure();
        ADD_FAILURE() << "read the new file as the old one";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.domain(), sys::NSCocoaErrorDomain);
        EXPECT_EQ(error.code(), sys::NSFileReadUnknownError);
    }
}

TEST(ImageSourceTest, ValidateStructureChecksPngChunksAndDecodesTheRest) {
    // A truncated PNG is refused by its chunks alone; other formats are decoded in full.
    for (const char* file : {"truncated.png", "undecodable.png", "truncated.jpg", "short.bmp"}) {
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
    // Each input is sniffed exactly as given, including lengths that cut a signature short.
    // Look-alikes sharing a prefix must give nothing: a RIFF WAVE file, text starting with BM, and
    // ftyp boxes of other brands.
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

// Every format's content type maps back to that format, two identifiers are pinned to their exact
// strings, and a text type maps to no format.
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
    // Decodes each sound fixture once and encodes it to every format canEncode allows. Reopening
    // the output must give the target format and a valid picture, with the fixture's oriented size
    // as both stored and oriented size.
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
    // A BMP of the picture is the reference that every PNG level must decode back to.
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

// Both files open from a sound header, but their damaged data cannot be decoded, so encoding
// throws an ImageError.
TEST(ImageSourceTest, DamagedDataFailsToEncode) {
    auto source = ImageSource::open(fixtureURL("truncated.png"));
    EXPECT_THROW(source->encode(ImageFormat::jpeg), ImageError);
    auto bmp = ImageSource::open(fixtureURL("short.bmp"));
    EXPECT_THROW(bmp->encode(ImageFormat::png), ImageError);
}

// Eight threads each create and encode five sources from one shared Data, so all 40 must succeed.
// create() signals failure by returning nothing, and good is atomic because every thread
// increments it.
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
