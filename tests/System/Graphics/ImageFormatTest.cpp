/*
 * Checks that format sniffing decides an image format from a file's bytes alone, and that at most
 * one row of the format table ever claims a given input. A fixed map pairs every fixture in three
 * folders with the format its content belongs to. The tests walk those folders, so a new or
 * removed fixture fails. acceptingRows asks every table row separately, so two overlapping
 * signatures show up even where first-match order would hide one. Further tests cut fixtures
 * short, check the table's content types, open renamed copies through ImageSource and feed it BMP
 * variants its codec refuses.
 */
#include "System/Graphics/ImageFormat.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/UTType.h"
#include "System/Graphics/ImageError.h"
#include "System/Graphics/ImageSource.h"
#include "System/Graphics/detail/ImageFormatRow.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;
using sys::Data;
using sys::ImageError;
using sys::ImageFormat;
using sys::ImageSource;
using Format = std::optional<ImageFormat>;

// Reads a fixture whole, by a path relative to the fixture root, so the tests sniff exactly the
// bytes on disk.
Data fixtureData(const std::string& relative) {
    return Data::contentsOf(sys::URL::fileURLWithPath(corvale::test::fixture(relative).string()));
}

// The rows whose sniff accepts the bytes, looked at one by one rather than first match wins.
std::vector<ImageFormat> acceptingRows(const std::vector<std::uint8_t>& bytes) {
    // Keeps the table's order, so two accepting rows appear in row order; an empty vector means no
    // row claims the bytes.
    std::vector<ImageFormat> formats;
    for (const auto& row : sys::detail::imageFormatRows())
        if (row.sniff(bytes.data(), bytes.size())) formats.push_back(row.format);
    return formats;
}

// Copies the Data into a vector whose size is exactly count(), the bound every sniff is given.
std::vector<std::uint8_t> bytesOf(const Data& data) { return {data.bytes(), data.bytes() + data.count()}; }

// Every file of the fixture folders that hold images or their look-alikes, with the row its
// content belongs to. The names do not count: text.png holds text.
const std::map<std::string, Format> kFixtures = {
    {"types/signature.bmp", ImageFormat::bmp},
    {"types/signature.gif", ImageFormat::gif},
    {"types/signature.heic", ImageFormat::heic},  // its brands name HEIF too
    {"types/signature.heif", ImageFormat::heif},
    {"types/signature.jpg", ImageFormat::jpeg},
    {"types/signature.png", ImageFormat::png},
    {"types/signature.tiff", ImageFormat::tiff},
    {"types/signature.webp", ImageFormat::webp},
    {"types/signature.pdf", std::nullopt},
    {"types/drawing.svg", std::nullopt},
    {"types/header.h", std::nullopt},
    {"types/object.json", std::nullopt},
    {"types/README.md", std::nullopt},
    {"Graphics/bomb.gif", ImageFormat::gif},
    {"Graphics/bomb.png", ImageFormat::png},
    {"Graphics/cmyk.jpg", ImageFormat::jpeg},
    {"Graphics/empty.png", std::nullopt},
    {"Graphics/exif.jpg", ImageFormat::jpeg},
    {"Graphics/flat.gif", ImageFormat::gif},
    {"Graphics/flat.webp", ImageFormat::webp},
    {"Graphics/grey16.png", ImageFormat::png},
    {"Graphics/interlaced.png", ImageFormat::png},
    {"Graphics/page.tif", ImageFormat::tiff},
    {"Graphics/photo.heic", ImageFormat::heic},
    {"Graphics/photo.jpg", ImageFormat::jpeg},
    {"Graphics/profiled.jpg", ImageFormat::jpeg},
    {"Graphics/progressive.jpg", ImageFormat::jpeg},
    {"Graphics/rgb24.bmp", ImageFormat::bmp},
    {"Graphics/rgba.png", ImageFormat::png},
    {"Graphics/rgba32.bmp", ImageFormat::bmp},
    {"Graphics/rotated.jpg", ImageFormat::jpeg},
    {"Graphics/shapes.gif", ImageFormat::gif},
    {"Graphics/short.bmp", ImageFormat::bmp},  // cut short after the header: still a BMP
    {"Graphics/text.png", std::nullopt},
    {"Graphics/tile.webp", ImageFormat::webp},
    {"Graphics/truncated.jpg", ImageFormat::jpeg},
    {"Graphics/truncated.png", ImageFormat::png},
    {"Graphics/undecodable.png", ImageFormat::png},
    {"Rivelle/one.png", ImageFormat::png},
    {"Rivelle/two.jpg", ImageFormat::jpeg},
    {"Rivelle/three.gif", ImageFormat::gif},
};

// Collects every regular file of the three folders and holds each against the map. An unknown file
// fails with a hint; a known one must sniff to its mapped format and be accepted by that row
// alone. For example, text.png maps to nullopt, so sniffImageFormat must return nothing and no row
// may accept it.
TEST(ImageFormatTest, EachFixtureIsSniffedToItsOneRow) {
    std::set<std::string> seen;
    for (const char* folder : {"types", "Graphics", "Rivelle"})
        for (const auto& entry : fs::directory_iterator(corvale::test::fixture(folder)))
            if (entry.is_regular_file()) seen.insert(std::string(folder) + "/" + entry.path().filename().string());
    for (const auto& name : seen) {
        SCOPED_TRACE(name);
        auto expected = kFixtures.find(name);
        if (expected == kFixtures.end()) {
            ADD_FAILURE() << "a fixture the table does not know: add the row its content belongs to";
            continue;
        }
        const auto bytes = bytesOf(fixtureData(name));
        // The result is checked first; acceptingRows then shows it did not depend on which row
        // came first.
        EXPECT_EQ(sys::sniffImageFormat(bytes.data(), bytes.size()), expected->second);
        // No other row claims the bytes, so the table's order decides nothing.
        const auto rows = acceptingRows(bytes);
        if (expected->second) {
            EXPECT_EQ(rows, std::vector<ImageFormat>{*expected->second});
        } else {
            EXPECT_TRUE(rows.empty());
        }
    }
    // The check also runs the other way round: a map entry whose file has been removed fails with
    // its name.
    for (const auto& [name, format] : kFixtures) EXPECT_TRUE(seen.count(name)) << name << " is gone";
}

// For every fixture with a format, every prefix from 0 to 64 bytes long must be claimed by no row
// or by the fixture's own row. A cut file may stop being recognised, but it must never look like
// another format. Hand-made cuts of each signature must then sniff to nothing, and so must a null
// pointer with a nonzero length.
TEST(ImageFormatTest, AShortFileSniffsToNothingAndACutOneNeverToAnotherRow) {
    for (const auto& [name, format] : kFixtures) {
        if (!format) continue;
        SCOPED_TRACE(name);
        const auto whole = bytesOf(fixtureData(name));
        // The bound includes the full length, so a fixture shorter than 64 bytes is also tried
        // whole.
        for (std::size_t length = 0; length <= std::min<std::size_t>(whole.size(), 64); ++length) {
            SCOPED_TRACE(length);
            // A buffer of exactly this length, so a sniff that reads past it reads freed memory.
            const std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            const auto rows = acceptingRows(prefix);
            // The shortest signature, JPEG's, has three bytes.
            if (length < 3) {
                EXPECT_TRUE(rows.empty());
            }
            // A prefix long enough to carry a signature may be accepted, but only by the fixture's
            // own row.
            EXPECT_TRUE(rows.empty() || rows == std::vector<ImageFormat>{*format});
        }
    }
    // Each string stops just before a part some sniffer needs; strings holding zero bytes are
    // given explicit lengths so they are not cut at the first zero.
    const struct {
        const char* what;
        std::string bytes;
    } cut[] = {
        {"empty", ""},
        {"half a PNG signature", std::string("\x89PNG\r\n", 6)},
        {"a JPEG marker without its segment", "\xff\xd8"},
        {"GIF without its version", "GIF8"},
        {"BM without the bitmap header size", std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0", 16)},
        {"RIFF without its form type", std::string("RIFF\x10\0\0\0WEB", 11)},
        {"a HEIC box cut before its brand", std::string("\0\0\0\x18" "ftyp", 8)},
    };
    for (const auto& c : cut) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(sys::sniffImageFormat(bytes.data(), bytes.size()), std::nullopt);
    }
    // A null pointer with a length of 100 must give nothing, just as an empty buffer does.
    EXPECT_EQ(sys::sniffImageFormat(nullptr, 100), std::nullopt);
}

// Each row must have a format and a content type that no other row has. That type must be declared
// and conform to the image type. The final count of distinct formats pins the table at eight rows.
TEST(ImageFormatTest, EveryFormatHasOneRowOfADeclaredImageType) {
    std::set<ImageFormat> formats;
    std::set<std::string> identifiers;
    for (const auto& row : sys::detail::imageFormatRows()) {
        SCOPED_TRACE(row.identifier);
        EXPECT_TRUE(formats.insert(row.format).second) << "two rows for one format";
        EXPECT_TRUE(identifiers.insert(row.identifier).second) << "two rows for one content type";
        auto type = sys::UTType::type(row.identifier);
        // ASSERT returns from the test here, because the next line dereferences the result.
        ASSERT_TRUE(type) << "the content type is not declared";
        EXPECT_TRUE(type->conforms(sys::UTType::image()));
    }
    EXPECT_EQ(formats.size(), 8u);
}

using ImageFormatFileTest = corvale::test::TempHome;

// Copies fixtures into the temporary home under names whose extensions point elsewhere, or
// nowhere, then opens them by URL. format() and typeIdentifier() must follow the bytes: a JPEG
// saved as photo.png still reports jpeg and the JPEG content type.
TEST_F(ImageFormatFileTest, TheContentDecidesNotTheName) {
    const struct {
        const char* fixture;
        const char* as;
        ImageFormat format;
    } cases[] = {
        {"Graphics/photo.jpg", "photo.png", ImageFormat::jpeg},
        {"Graphics/rgba.png", "picture.jpg", ImageFormat::png},
        {"Graphics/rgb24.bmp", "scan.gif", ImageFormat::bmp},
        {"Graphics/tile.webp", "tile.bmp", ImageFormat::webp},
        {"Rivelle/three.gif", "no-extension", ImageFormat::gif},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.as);
        // copy_file with default options fails if the target exists, so each case needs its own
        // name.
        fs::copy_file(corvale::test::fixture(c.fixture), home() / c.as);
        auto source = ImageSource::open(sys::URL::fileURLWithPath((home() / c.as).string()));
        EXPECT_EQ(source->format(), c.format);
        EXPECT_EQ(source->typeIdentifier(), sys::typeIdentifier(c.format));
    }
}

// Patches one header byte of a 24-bit BMP per case. Each result must still sniff as BMP, yet
// ImageSource::open must reject it with unsupportedFormat.
TEST(ImageFormatTest, BitmapsOurCodecDoesNotReadAreRefusedNotHandedOn) {
    // libvips could read these only through its general-purpose converter, which stays
    // blocked: they are refused by our own codec from the header.
    const std::string whole = fixtureData("Graphics/rgb24.bmp").string();
    // Works on a fresh copy on every call, so each case differs from the fixture in one byte. In
    // BMP's info header, byte 28 is the low byte of the bit count and byte 30 the low byte of the
    // compression method.
    auto patched = [&](std::size_t at, char value) {
        std::string bytes = whole;
        bytes[at] = value;
        return Data(bytes.data(), bytes.size());
    };
    const struct {
        const char* what;
        Data bytes;
    } cases[] = {
        {"8 bits with a palette", patched(28, 8)},
        {"run-length compressed", patched(30, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The sniff still accepts the bytes, so the refusal has to come from opening.
        EXPECT_EQ(sys::sniffImageFormat(c.bytes.bytes(), c.bytes.count()), ImageFormat::bmp);
        try {
            ImageSource::open(c.bytes);
            // Reaching this line means open() returned instead of throwing.
            ADD_FAILURE() << "opened";
        } catch (const ImageError& error) {
            EXPECT_EQ(error.code(), ImageError::unsupportedFormat);
        }
    }
}

}  // namespace
