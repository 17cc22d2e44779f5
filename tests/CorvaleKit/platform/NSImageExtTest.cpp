/*
 * Tests the image encoding and saving helpers on fixture files: the two PNG encoders, writeImage
 * choosing a format from the file extension, the two savePngTo variants, and rebuildImage
 * re-encoding in memory. Outputs are checked by reopening the bytes with ImageSource, which
 * reports format and size after orientation. Failures are covered for an image with no
 * representation, pictures past the process-wide image limits and unwritable destinations; the
 * savers throw, while writeImage and rebuildImage print a line to standard output, which is
 * captured and compared. TempHome gives each test a scratch home folder for written files.
 */
#include "CorvaleKit/platform/NSImageExt.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CorvaleKit/platform/NSImageExtensionError.h"
#include "System/Graphics/ImageLimits.h"
#include "System/Graphics/ImageSource.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;
using corvale::test::TempHome;
using sys::ImageFormat;

namespace {

std::shared_ptr<sys::NSImage> fixtureImage(const std::string& name) {
    auto image = sys::NSImage::contentsOf(sys::URL::fileURLWithPath(corvale::test::fixture("Graphics/" + name).string()));
    EXPECT_TRUE(image) << name;
    return image;
}

sys::URL fileURL(const fs::path& path) { return sys::URL::fileURLWithPath(path.string()); }

// The format and upright size of encoded bytes.
struct Written {
    ImageFormat format;
    std::uint32_t width, height;
};

Written inspect(const sys::Data& bytes) {
    auto source = sys::ImageSource::open(bytes);
    // Validates the source before asking for its format and oriented size.
    source->validate();
    return {source->format(), source->orientedPixelWidth(), source->orientedPixelHeight()};
}

Written inspect(const fs::path& path) { return inspect(sys::Data::contentsOf(fileURL(path))); }

// Keeps the process-wide image limits for the scope and puts them back.
struct ScopedLimits {
    // Saves the current limits before installing the new ones; the destructor restores them even
    // when an ASSERT leaves the test early.
    explicit ScopedLimits(const sys::ImageLimits& limits) : saved(sys::ImageLimits::current()) {
        sys::ImageLimits::setCurrent(limits);
    }
    ~ScopedLimits() { sys::ImageLimits::setCurrent(saved); }
    sys::ImageLimits saved;
};

class NSImageExt : public TempHome {};

TEST_F(NSImageExt, PNGRepresentationsAreUprightPNGOfTheImage) {
    const struct {
        const char* file;
        std::uint32_t width, height;
    } cases[] = {
        {"rgba.png", 24, 16},
        {"photo.jpg", 24, 16},
        {"rotated.jpg", 16, 24},  // the EXIF turn is applied
        {"shapes.gif", 24, 16},
        {"rgb24.bmp", 24, 16},
        {"page.tif", 24, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto image = fixtureImage(c.file);
        // Both PNG encoders must give the same format and upright size for every fixture.
        for (const auto& png : {corvale::PNGRepresentation(*image), corvale::PNGRepresentationV2(*image)}) {
            ASSERT_TRUE(png);
            const Written written = inspect(*png);
            EXPECT_EQ(written.format, ImageFormat::png);
            EXPECT_EQ(written.width, c.width);
            EXPECT_EQ(written.height, c.height);
        }
    }
}

TEST_F(NSImageExt, WriteImagePicksTheFormatFromTheLowerCasedExtension) {
    const struct {
        const char* name;
        ImageFormat format;
    } cases[] = {
        {"photo.png", ImageFormat::png},   {"photo.JPG", ImageFormat::jpeg}, {"photo.jpeg", ImageFormat::jpeg},
        {"photo.bmp", ImageFormat::bmp},   {"photo.tiff", ImageFormat::tiff}, {"photo.gif", ImageFormat::gif},
        {"photo.tif", ImageFormat::png},   {"photo.webp", ImageFormat::png}, {"photo", ImageFormat::png},
    };
    auto image = fixtureImage("rotated.jpg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = home() / c.name;
        // A successful write must print nothing, which the captured output checks.
        testing::internal::CaptureStdout();
        corvale::writeImage(*image, fileURL(path), 0.8);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        const Written written = inspect(path);
        EXPECT_EQ(written.format, c.format);
        // The rotated source is written upright at 16 x 24 in every format.
        EXPECT_EQ(written.width, 16u);
        EXPECT_EQ(written.height, 24u);
    }
}

TEST_F(NSImageExt, AnImageWithoutRepresentationGivesEachWritersFailure) {
    auto image = sys::NSImage::withSize({40, 30});
    EXPECT_FALSE(corvale::PNGRepresentation(*image));
    EXPECT_FALSE(corvale::PNGRepresentationV2(*image));

    const sys::URL target = fileURL(home() / "none.png");
    // Both savers throw the extension error with the unwrapping case rather than writing anything.
    for (auto save : {corvale::savePngTo, corvale::savePngToV2}) {
        try {
            save(*image, target);
            ADD_FAILURE() << "no error thrown";
        } catch (const corvale::NSImageExtensionError& error) {
            EXPECT_EQ(error.value(), corvale::NSImageExtensionError::Case::unwrappingPNGRepresentationFailed);
        }
    }

    testing::internal::CaptureStdout();
    corvale::writeImage(*image, target, 0.5);
    // writeImage does not throw: it prints the image description, its function name and line, the
    // message and the target URL, and creates no file.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              image->description() + " Error Function 'writeImage(toURL:compressionFactor:)' Line: 185" +
                  " No tiff rep found for image writing to " + target.absoluteString() + "\n");
    EXPECT_FALSE(fs::exists(home() / "none.png"));

    testing::internal::CaptureStdout();
    // On failure rebuildImage hands back the very same image object after printing its message.
    EXPECT_EQ(corvale::rebuildImage(image, ImageFormat::jpeg, 0.5), image);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              image->description() +
                  " Error Function 'rebuildImage(toType:compressionFactor:)' Line: 174 No tiff rep found for image "
                  "writing to jpeg\n");
}

TEST_F(NSImageExt, PicturesPastTheImageLimitsGiveTheFailureAnswers) {
    auto photo = fixtureImage("photo.jpg");
    ScopedLimits limits([] {
        sys::ImageLimits tight;
        tight.maxPixels = 100;  // the 24 x 16 picture is past it, and so is any canvas drawn
        return tight;
    }());
    // Such a picture is no image to begin with.
    EXPECT_FALSE(sys::NSImage::contentsOf(sys::URL::fileURLWithPath(corvale::test::fixture("Graphics/photo.jpg").string())));
    // A picture drawn larger than the limits has nothing drawn into it: every writer fails.
    auto large = corvale::resizeImage(*photo, 200, 100);
    ASSERT_TRUE(large);
    EXPECT_FALSE(large->hasRepresentation());
    EXPECT_FALSE(corvale::PNGRepresentation(*large));
    EXPECT_THROW(corvale::savePngTo(*large, fileURL(home() / "big.png")), corvale::NSImageExtensionError);
    testing::internal::CaptureStdout();
    corvale::writeImage(*large, fileURL(home() / "big.png"), 0.5);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Line: 185"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(corvale::rebuildImage(large, ImageFormat::png, 0.5), large);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Line: 174"), std::string::npos);
    EXPECT_FALSE(fs::exists(home() / "big.png"));
}

TEST_F(NSImageExt, WritesIntoMissingOrUnwritableFoldersFailWithTheFileSystemsError) {
    auto image = fixtureImage("rgba.png");
    // A plain file is made so that a path below it fails whatever the user's permissions.
    std::ofstream(home() / "plain-file") << "x";
    // A path below a plain file cannot be made, whoever runs the test.
    for (const fs::path& path : {home() / "missing" / "a.png", home() / "plain-file" / "a.png"}) {
        SCOPED_TRACE(path.string());
        for (auto save : {corvale::savePngTo, corvale::savePngToV2}) {
            try {
                save(*image, fileURL(path));
                ADD_FAILURE() << "no error thrown";
            } catch (const corvale::NSImageExtensionError&) {
                ADD_FAILURE() << "the write's own error was expected";
            } catch (const sys::Error& error) {
                EXPECT_EQ(error.domain(), "NSCocoaErrorDomain");
            }
        }
        testing::internal::CaptureStdout();
        corvale::writeImage(*image, fileURL(path), 0.5);
        const std::string printed = testing::internal::GetCapturedStdout();
        // rfind from position 0 is a prefix test: the printed line must start with the
        // description, function and line text, and may end with any message.
        EXPECT_EQ(printed.rfind(image->description() + " Error Function 'writeImage(toURL:compressionFactor:)' Line: 192 ", 0),
                  0u)
            << printed;
    }
    // Neither writer creates the missing folder.
    EXPECT_FALSE(fs::exists(home() / "missing"));
}

TEST_F(NSImageExt, SavePngReplacesAnExistingFileWhole) {
    auto image = fixtureImage("photo.jpg");
    const fs::path path = home() / "out.png";
    // The old file is far longer than the PNG, so matching bytes afterwards shows the file is
    // replaced whole rather than overwritten in place.
    std::ofstream(path) << std::string(100000, 'x');  // longer than the PNG
    corvale::savePngTo(*image, fileURL(path));
    EXPECT_EQ(inspect(path).format, ImageFormat::png);
    EXPECT_EQ(sys::Data::contentsOf(fileURL(path)), *corvale::PNGRepresentation(*image));
}

TEST_F(NSImageExt, RebuildImageReencodesAtTheCompressionFactor) {
    auto image = fixtureImage("page.tif");
    auto low = corvale::rebuildImage(image, ImageFormat::jpeg, 0.1);
    auto high = corvale::rebuildImage(image, ImageFormat::jpeg, 0.9);
    auto byURL = corvale::rebuildImage(image, fileURL(home() / "x.jpg"), 0.1);
    ASSERT_NE(low, image);
    ASSERT_NE(byURL, image);
    EXPECT_EQ(low->sourceFormat(), ImageFormat::jpeg);
    // A lower compression factor gives a smaller JPEG: 0.1 must encode to fewer bytes than 0.9.
    EXPECT_LT(low->encodedData().count(), high->encodedData().count());
    // The URL form takes its format from the extension, so at the same factor it matches the JPEG
    // made directly.
    EXPECT_EQ(byURL->encodedData(), low->encodedData());
    EXPECT_EQ(low->size(), image->size());
    // The ".bmp" URL makes a BMP image.
    EXPECT_EQ(corvale::rebuildImage(image, fileURL(home() / "x.bmp"), 1.0)->sourceFormat(), ImageFormat::bmp);
}

}  // namespace
