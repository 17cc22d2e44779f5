/*
 * Tests NSBitmapImageRep decoding and encoding, with ImageSource used to check the encoded
 * results. Damaged fixture files and empty data must produce no representation. A valid image must
 * encode in each writable format and decode back with the same width. The compression options must
 * change output sizes as expected. An NSImage given only a size carries no bitmap, so each of the
 * converters under test returns nothing for it.
 */
#include "System/AppKit/NSBitmapImageRep.h"

#include <gtest/gtest.h>

#include "System/AppKit/NSImage.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageSource.h"
#include "tests/support/TempHome.h"

namespace {

using sys::Data;
using sys::ImageFormat;
using sys::NSBitmapImageRep;

Data fixtureData(const std::string& name) {
    // The fixture is read through a file URL built from the test fixtures folder.
    return Data::contentsOf(sys::URL::fileURLWithPath(corvale::test::fixture("Graphics/" + name).string()));
}

TEST(NSBitmapImageRepTest, MadeOnlyFromWholeImages) {
    for (const char* file : {"truncated.png", "truncated.jpg", "short.bmp", "text.png", "bomb.png", "bomb.gif"}) {
        SCOPED_TRACE(file);
        // SCOPED_TRACE tags any failure with the fixture's file name.
        EXPECT_FALSE(NSBitmapImageRep::fromData(fixtureData(file)));
    }
    EXPECT_FALSE(NSBitmapImageRep::fromData(Data()));
    auto rep = NSBitmapImageRep::fromData(fixtureData("rotated.jpg"));
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->pixelsWide(), 16u);
    EXPECT_EQ(rep->pixelsHigh(), 24u);
}

TEST(NSBitmapImageRepTest, RepresentationsInEveryWritableFormat) {
    auto rep = NSBitmapImageRep::fromData(fixtureData("rgba.png"));
    ASSERT_TRUE(rep);
    for (ImageFormat type : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::bmp, ImageFormat::tiff, ImageFormat::gif}) {
        SCOPED_TRACE(NSBitmapImageRep::fileTypeName(type));
        auto bytes = rep->representation(type);
        ASSERT_TRUE(bytes);
        // Each output is parsed back, so the check covers the detected format, width and validity,
        // not just the fact that bytes came out.
        auto written = sys::ImageSource::open(*bytes);
        EXPECT_EQ(written->format(), type);
        EXPECT_EQ(written->pixelWidth(), 24u);
        EXPECT_TRUE(written->isValid());
    }
    // No HEIF encoder: no data rather than an error.
    EXPECT_FALSE(rep->representation(ImageFormat::heic));
}

TEST(NSBitmapImageRepTest, CompressionFactorAndTIFFCompressionAreHonoured) {
    auto rep = NSBitmapImageRep::fromData(fixtureData("page.tif"));
    ASSERT_TRUE(rep);
    using Key = NSBitmapImageRep::PropertyKey;
    auto small = rep->representation(ImageFormat::jpeg, {{Key::compressionFactor, 0.05}});
    auto large = rep->representation(ImageFormat::jpeg, {{Key::compressionFactor, 1.0}});
    ASSERT_TRUE(small && large);
    // A factor of 0.05 must give fewer bytes than 1.0.
    EXPECT_LT(small->count(), large->count());

    auto plain = rep->tiffRepresentation(NSBitmapImageRep::TIFFCompression::none);
    ASSERT_TRUE(plain);
    // Uncompressed: every sample is there.
    EXPECT_GE(plain->count(), std::size_t{24} * 16 * 3);
    EXPECT_TRUE(sys::ImageSource::open(*plain)->isValid());
}

TEST(NSBitmapImageRepTest, AnImageOfASizeOnlyHasNoRepresentation) {
    // This image has a size but no pixel data, so every conversion below returns nothing.
    auto image = sys::NSImage::withSize({12, 8});
    EXPECT_EQ(image->size(), (sys::NSSize{12, 8}));
    EXPECT_FALSE(image->hasRepresentation());
    EXPECT_FALSE(image->bitmapRepresentation());
    EXPECT_FALSE(image->tiffRepresentation());
    EXPECT_FALSE(image->pngData());
    EXPECT_TRUE(image->writableTypes().empty());
    // The size still appears in the description, written as "Size={12, 8}".
    EXPECT_NE(image->description().find("Size={12, 8}"), std::string::npos);
}

}  // namespace
