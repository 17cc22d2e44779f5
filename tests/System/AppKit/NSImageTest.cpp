#include "System/AppKit/NSImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <optional>

#include <gtest/gtest.h>

#include "System/AppKit/NSPasteboard.h"
#include "System/AppKit/PasteboardStore.h"
#include "System/AppKit/detail/NSImageCopyAhead.h"
#include "System/AppKit/detail/NSImageEncodeAhead.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageLimits.h"
#include "System/Graphics/ImageSource.h"
#include "tests/support/Eventually.h"
#include "tests/support/PngBytes.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"

namespace {

using sys::Data;
using sys::NSImage;

sys::URL fixtureURL(const std::string& name) {
    return sys::URL::fileURLWithPath(corvale::test::fixture("Graphics/" + name).string());
}

Data fixtureData(const std::string& name) { return Data::contentsOf(fixtureURL(name)); }

TEST(NSImageTest, ContentsOfKeepsTheFileAndItsType) {
    const struct {
        const char* file;
        const char* type;
        double width, height;  // points, as shown
    } cases[] = {
        {"rgba.png", "public.png", 24, 16},
        {"photo.jpg", "public.jpeg", 24, 16},
        {"rotated.jpg", "public.jpeg", 16, 24},
        {"shapes.gif", "com.compuserve.gif", 24, 16},
        {"page.tif", "public.tiff", 24, 16},
        {"tile.webp", "org.webmproject.webp", 24, 16},
        {"rgb24.bmp", "com.microsoft.bmp", 24, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto image = NSImage::contentsOf(fixtureURL(c.file));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->sourceType(), c.type);
        EXPECT_EQ(image->size(), (sys::NSSize{c.width, c.height}));
        EXPECT_EQ(image->pixelsWide(), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(image->encodedData(), fixtureData(c.file));
    }
}

TEST(NSImageTest, ContentsOfGivesNoImageForBadInput) {
    for (const char* file : {"truncated.png", "truncated.jpg", "short.bmp", "text.png", "empty.png",
                             "bomb.png", "bomb.gif", "missing.png"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(NSImage::contentsOf(fixtureURL(file)));
    }
    EXPECT_FALSE(NSImage::contentsOf(*sys::URL::string("https://example.org/rgba.png")));
    EXPECT_FALSE(NSImage::fromData(Data::fromString("GIF89a")));
    EXPECT_TRUE(NSImage::fromData(fixtureData("photo.jpg")));
}

TEST(NSImageTest, APngWithADamagedByteIsNoImage) {
    // The truncated fixtures are cut short; here the length is right but one byte is not.
    Data png = fixtureData("rgba.png");
    png.mutableBytes()[100] ^= 0x01;
    EXPECT_FALSE(NSImage::fromData(png));
}

TEST(NSImageTest, APngWhoseImageDataDoesNotInflateIsNoImage) {
    // rgba.png's one IDAT holds 467 bytes at 41; zero them and give the chunk a right
    // checksum: every chunk is whole, the compressed stream inside is not. A receiving
    // application would get a broken picture, so it is no image.
    Data png = fixtureData("rgba.png");
    std::uint8_t* bytes = png.mutableBytes();
    std::fill(bytes + 41, bytes + 41 + 467, 0);
    const std::uint32_t crc = corvale::test::pngCrc(std::string(reinterpret_cast<const char*>(bytes) + 37, 467 + 4));
    for (int i = 0; i < 4; ++i) bytes[508 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    EXPECT_FALSE(NSImage::fromData(png));
    // 59 bytes: a zlib header where a row of pixels should be.
    EXPECT_FALSE(NSImage::contentsOf(fixtureURL("undecodable.png")));
}

TEST(NSImageTest, WhatCannotBeDecodedWithinTheBudgetIsNoImage) {
    // The default budget: 30 and 35 bytes that would decode to 14000 x 14000 and 12000 x 12000.
    for (const char* file : {"flat.webp", "flat.gif"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(NSImage::contentsOf(fixtureURL(file)));
    }
    // A budget of 500 bytes: what streams is an image, what must be held whole, to decode it
    // or to turn it upright for the pasteboard, is not.
    const auto saved = sys::ImageLimits::current();
    auto small = saved;
    small.decodeBudget = 500;
    sys::ImageLimits::setCurrent(small);
    const struct {
        const char* file;
        bool image;
    } cases[] = {
        {"rgba.png", true}, {"photo.jpg", true}, {"rgb24.bmp", true},
        {"rotated.jpg", false}, {"tile.webp", false}, {"interlaced.png", true},  // handed on as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(NSImage::contentsOf(fixtureURL(c.file)) != nullptr, c.image);
    }
    sys::ImageLimits::setCurrent(saved);
}

TEST(NSImageTest, PngDataOfAPngIsTheFileItself) {
    const auto before = sys::ImageSource::encodeCount();
    auto image = NSImage::contentsOf(fixtureURL("rgba.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(*image->pngData(), fixtureData("rgba.png"));
    EXPECT_EQ(sys::ImageSource::encodeCount(), before);
}

TEST(NSImageTest, PngDataOfOtherFormatsIsEncodedOnce) {
    auto image = NSImage::contentsOf(fixtureURL("photo.jpg"));
    ASSERT_TRUE(image);
    const auto before = sys::ImageSource::encodeCount();
    auto first = image->pngData();
    auto second = image->pngData();
    EXPECT_EQ(sys::ImageSource::encodeCount(), before + 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);  // the very same bytes
    auto decoded = sys::ImageSource::open(*first);
    EXPECT_EQ(decoded->format(), sys::ImageFormat::png);
    EXPECT_EQ(decoded->pixelWidth(), 24u);
    EXPECT_TRUE(decoded->isValid());
}

TEST(NSImageTest, PngDataOfARotatedPhotoIsUpright) {
    auto image = NSImage::contentsOf(fixtureURL("rotated.jpg"));
    ASSERT_TRUE(image);
    auto png = sys::ImageSource::open(*image->pngData());
    EXPECT_EQ(png->pixelWidth(), 16u);
    EXPECT_EQ(png->pixelHeight(), 24u);
    EXPECT_EQ(png->orientation(), 1);
}

TEST(NSImageTest, OffersPngAndItsOwnType) {
    auto png = NSImage::contentsOf(fixtureURL("rgba.png"));
    EXPECT_EQ(png->writableTypes(), std::vector<std::string>{"public.png"});

    auto jpeg = NSImage::contentsOf(fixtureURL("photo.jpg"));
    EXPECT_EQ(jpeg->writableTypes(), (std::vector<std::string>{"public.png", "public.jpeg"}));
    EXPECT_EQ(jpeg->pasteboardPropertyList("public.jpeg"), fixtureData("photo.jpg"));
    EXPECT_EQ(jpeg->pasteboardPropertyList("public.png"), *jpeg->pngData());
    EXPECT_FALSE(jpeg->pasteboardPropertyList("public.tiff"));

    EXPECT_FALSE(jpeg->pasteboardData("public.tiff"));
}

TEST(NSImageTest, WhatThePasteboardWritesIsHeldByNoOneUntilItIsWritten) {
    // Bytes of a file stay in the file, for the store to copy; a PNG made from a photo is
    // encoded only as it is written, each time, unless pngData() already made it.
    auto png = NSImage::contentsOf(fixtureURL("rgba.png"));
    auto jpeg = NSImage::contentsOf(fixtureURL("photo.jpg"));
    auto inMemory = NSImage::fromData(fixtureData("photo.jpg"));
    const auto before = sys::ImageSource::encodeCount();
    const struct {
        const char* what;
        std::shared_ptr<const sys::PasteboardData> data;
        bool inFile;
        std::optional<std::uint64_t> count;
    } cases[] = {
        {"a PNG file as it is", png->pasteboardData("public.png"), true, fixtureData("rgba.png").count()},
        {"a photo file as it is", jpeg->pasteboardData("public.jpeg"), true, fixtureData("photo.jpg").count()},
        {"a photo given in memory", inMemory->pasteboardData("public.jpeg"), false, fixtureData("photo.jpg").count()},
        {"a PNG made from a photo", jpeg->pasteboardData("public.png"), false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.data);
        EXPECT_EQ(c.data->openFile().valid(), c.inFile);
        EXPECT_EQ(c.data->count(), c.count);
    }
    EXPECT_EQ(sys::ImageSource::encodeCount(), before);

    EXPECT_EQ(*cases[0].data->data(), fixtureData("rgba.png"));
    EXPECT_EQ(*cases[1].data->data(), fixtureData("photo.jpg"));
    auto made = sys::ImageSource::open(*cases[3].data->data());
    EXPECT_EQ(made->format(), sys::ImageFormat::png);
    EXPECT_EQ(made->pixelWidth(), 24u);
    EXPECT_EQ(sys::ImageSource::encodeCount(), before + 1);

    // Once pngData() has made it, that is what goes.
    EXPECT_EQ(*jpeg->pasteboardData("public.png")->data(), *jpeg->pngData());
    EXPECT_EQ(jpeg->pasteboardData("public.png")->count(), jpeg->pngData()->count());
}

TEST(NSImageTest, RepresentationKeepsTheOriginalForItsOwnFormat) {
    auto jpeg = NSImage::contentsOf(fixtureURL("photo.jpg"));
    EXPECT_EQ(jpeg->representation(sys::ImageFormat::jpeg), fixtureData("photo.jpg"));
    auto bmp = jpeg->representation(sys::ImageFormat::bmp);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(sys::ImageSource::open(*bmp)->format(), sys::ImageFormat::bmp);
}

class NSImageWritingTest : public corvale::test::TempHome {};

// Orders in which three images made one after another are written, and how many of them are
// then made ahead of their write (one at a time, the next one listed after the last written).
struct WriteOrder {
    const char* what;
    std::vector<int> order;  // indexes of the images, in the order written
    std::uint64_t madeAhead;
};
const WriteOrder writeOrders[] = {
    {"written in the order made", {0, 1, 2}, 2},
    {"the last written second", {0, 2, 1}, 1},
    {"one written twice", {0, 1, 1, 2}, 2},
};

// Photos written one after another: the next one's PNG is made while the writer pauses, one
// at a time, and each write still puts its own picture on the pasteboard, whatever order the
// images are written in.
TEST_F(NSImageWritingTest, TheNextPhotoIsMadeAheadAndEachWriteKeepsItsOwnPicture) {
    const std::vector<std::string> files = {"photo.jpg", "rotated.jpg", "exif.jpg"};
    std::map<std::string, Data> expected;
    for (const auto& file : files) expected[file] = sys::ImageSource::open(fixtureURL(file))->encode(sys::ImageFormat::png);

    auto& pasteboard = sys::NSPasteboard::general();
    auto& ahead = sys::detail::NSImageEncodeAhead::shared();
    for (const auto& c : writeOrders) {
        SCOPED_TRACE(c.what);
        std::vector<std::shared_ptr<NSImage>> images;
        for (const auto& file : files) images.push_back(NSImage::contentsOf(fixtureURL(file)));
        const auto encodesBefore = sys::ImageSource::encodeCount();
        const auto aheadBefore = ahead.madeAhead();
        for (int index : c.order) {
            pasteboard.clearContents();
            ASSERT_TRUE(pasteboard.writeObjects({images[index]}));
            EXPECT_EQ(pasteboard.dataForType("public.png"), expected[files[index]]) << files[index];
        }
        images.clear();
        // One encode a write: what was made ahead is not made again, and at most the one
        // ahead is ever waiting.
        EXPECT_EQ(ahead.madeAhead() - aheadBefore, c.madeAhead);
        EXPECT_EQ(sys::ImageSource::encodeCount() - encodesBefore, c.order.size());
    }
}

TEST_F(NSImageWritingTest, AnImageGoneOrGivenAnotherPictureBeforeItsWriteHasNothingMadeAheadForIt) {
    auto& pasteboard = sys::NSPasteboard::general();
    auto write = [&](const std::shared_ptr<NSImage>& image) {
        pasteboard.clearContents();
        ASSERT_TRUE(pasteboard.writeObjects({image}));
    };
    {
        auto first = NSImage::contentsOf(fixtureURL("photo.jpg"));
        auto gone = NSImage::contentsOf(fixtureURL("exif.jpg"));
        auto other = NSImage::contentsOf(fixtureURL("rotated.jpg"));
        write(first);  // `gone` is made ahead
        gone.reset();
        write(other);
        EXPECT_EQ(pasteboard.dataForType("public.png"), *other->pngData());
    }
    auto first = NSImage::contentsOf(fixtureURL("photo.jpg"));
    auto replaced = NSImage::contentsOf(fixtureURL("rotated.jpg"));
    write(first);  // `replaced` is made ahead, then given another picture
    auto cmyk = sys::ImageSource::open(fixtureURL("cmyk.jpg"));
    replaced->addRepresentation(std::make_shared<sys::NSBitmapImageRep>(cmyk));
    write(replaced);
    EXPECT_EQ(pasteboard.dataForType("public.png"), cmyk->encode(sys::ImageFormat::png));
}

// The entries of a pasteboard's folder besides its lock, its manifest and the items it names:
// what a copy made ahead would leave behind.
std::vector<std::string> strays(const std::string& pasteboard) {
    std::vector<std::string> found;
    const auto folder = sys::PasteboardStore::defaultRoot() / sys::PasteboardStore::folderName(pasteboard);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name != "lock" && name != "manifest.json" && name.rfind("item-", 0) != 0) found.push_back(name);
    }
    return found;
}

// PNGs written one after another: the next one's file is copied into the store while the
// writer pauses, one at a time, and each write still leaves its own bytes, whatever order the
// images are written in, and nothing beside them.
TEST_F(NSImageWritingTest, TheNextPngIsCopiedAheadAndEachWriteKeepsItsOwnBytes) {
    const std::vector<std::string> files = {"rgba.png", "grey16.png", "interlaced.png"};
    auto& pasteboard = sys::NSPasteboard::general();
    auto& ahead = sys::detail::NSImageCopyAhead::shared();
    for (const auto& c : writeOrders) {
        SCOPED_TRACE(c.what);
        std::vector<std::shared_ptr<NSImage>> images;
        for (const auto& file : files) images.push_back(NSImage::contentsOf(fixtureURL(file)));
        const auto aheadBefore = ahead.madeAhead();
        for (int index : c.order) {
            pasteboard.clearContents();
            ASSERT_TRUE(pasteboard.writeObjects({images[index]}));
            EXPECT_EQ(pasteboard.dataForType("public.png"), fixtureData(files[index])) << files[index];
            EXPECT_EQ(pasteboard.pasteboardItems().size(), 1u);
        }
        images.clear();
        EXPECT_EQ(ahead.madeAhead() - aheadBefore, c.madeAhead);
        EXPECT_TRUE(corvale::test::eventually([] { return strays("general").empty(); }));
    }
}

// A pasteboard prepared for writing gets the first file's copy while the file is checked: the
// write then only names it. A file that fails its check leaves nothing behind.
TEST_F(NSImageWritingTest, AFileIsCopiedIntoAPreparedPasteboardWhileItIsChecked) {
    auto& pasteboard = sys::NSPasteboard::general();
    auto& ahead = sys::detail::NSImageCopyAhead::shared();
    pasteboard.prepareForWriting();
    struct Case {
        const char* file;
        bool image;
    };
    for (const Case& c : {Case{"truncated.png", false}, Case{"undecodable.png", false}, Case{"rgba.png", true},
                          Case{"photo.jpg", true}}) {
        SCOPED_TRACE(c.file);
        const auto before = ahead.madeAhead();
        auto image = NSImage::contentsOf(fixtureURL(c.file));
        EXPECT_EQ(image != nullptr, c.image);
        EXPECT_EQ(ahead.madeAhead() - before, 1u) << "copied while checked";
        if (!image) {
            EXPECT_TRUE(corvale::test::eventually([] { return strays("general").empty(); }));
            continue;
        }
        pasteboard.clearContents();
        ASSERT_TRUE(pasteboard.writeObjects({image}));
        EXPECT_EQ(ahead.madeAhead() - before, 1u) << "the write made no copy of its own ahead";
        EXPECT_EQ(pasteboard.dataForType(image->writableTypes().back()), fixtureData(c.file));
        EXPECT_TRUE(corvale::test::eventually([] { return strays("general").empty(); }));
    }
    // The folder belongs to this test's home.
    ahead.prepared(sys::FileDescriptor());
}

// The exit child: writes one PNG, so the next is copied ahead, and ends normally while the
// copy waits for a write that never comes.
int runExitChildIfAsked() {
    if (!std::getenv("CORVALE_COPY_AHEAD_EXIT_CHILD")) return 0;
    auto first = NSImage::contentsOf(fixtureURL("rgba.png"));
    // Never destroyed: its image stays until the process is gone.
    new std::shared_ptr<NSImage>(NSImage::contentsOf(fixtureURL("grey16.png")));
    auto& pasteboard = sys::NSPasteboard::general();
    pasteboard.clearContents();
    if (!pasteboard.writeObjects({first})) std::_Exit(3);
    if (!corvale::test::eventually([] { return !strays("general").empty(); })) std::_Exit(4);
    std::exit(0);
}
const int exitChild = runExitChildIfAsked();

TEST_F(NSImageWritingTest, AProcessThatEndsLeavesNoCopyMadeAhead) {
    const pid_t child = corvale::test::spawnSelf("copy-ahead-exit", "CORVALE_COPY_AHEAD_EXIT_CHILD", "1");
    ASSERT_GT(child, 0);
    ASSERT_TRUE(corvale::test::waitForExit(child, std::chrono::seconds(20)));
    EXPECT_EQ(sys::NSPasteboard::general().dataForType("public.png"), fixtureData("rgba.png"));
    EXPECT_EQ(strays("general"), std::vector<std::string>{});
}

// A copy made ahead whose image goes is removed at once; one made in the general
// pasteboard's folder and written to another pasteboard is named there, and leaves nothing.
TEST_F(NSImageWritingTest, ACopyMadeAheadAndNotUsedLeavesNothingInTheStore) {
    auto& general = sys::NSPasteboard::general();
    auto other = sys::NSPasteboard::withName("copy-ahead-other");
    auto write = [](sys::NSPasteboard& pasteboard, const std::shared_ptr<NSImage>& image) {
        pasteboard.clearContents();
        ASSERT_TRUE(pasteboard.writeObjects({image}));
    };
    {
        auto first = NSImage::contentsOf(fixtureURL("rgba.png"));
        auto gone = NSImage::contentsOf(fixtureURL("grey16.png"));
        write(general, first);  // `gone` is copied ahead
        ASSERT_TRUE(corvale::test::eventually([] { return !strays("general").empty(); }));
        gone.reset();
        EXPECT_TRUE(corvale::test::eventually([] { return strays("general").empty(); }));
    }
    auto first = NSImage::contentsOf(fixtureURL("rgba.png"));
    auto elsewhere = NSImage::contentsOf(fixtureURL("interlaced.png"));
    auto photo = NSImage::contentsOf(fixtureURL("photo.jpg"));
    write(general, first);  // `elsewhere` is copied ahead into the general pasteboard's folder
    write(*other, elsewhere);
    EXPECT_EQ(other->dataForType("public.png"), fixtureData("interlaced.png"));
    EXPECT_EQ(general.dataForType("public.png"), fixtureData("rgba.png"));
    EXPECT_TRUE(corvale::test::eventually([] { return strays("general").empty(); }));
    // A photo's own bytes go the same way, beside its PNG.
    write(*other, photo);
    EXPECT_EQ(other->dataForType("public.jpeg"), fixtureData("photo.jpg"));
    photo.reset();
    EXPECT_TRUE(corvale::test::eventually([] { return strays("copy-ahead-other").empty(); }));
}

}  // namespace
