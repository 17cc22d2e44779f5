/*
 * Writes file URLs, links, text, hand-built items and images through one pasteboard object and
 * reads them back through another, checking each item's types and what stringForType, readURLs and
 * dataForType answer. Every test clears the store before it writes, so a reader sees only that
 * test's writes.
 */
#include "System/AppKit/NSPasteboard.h"

#include <gtest/gtest.h>

#include "System/AppKit/NSImage.h"
#include "System/AppKit/PasteboardStore.h"
#include "System/Graphics/ImageFormat.h"
#include "tests/support/TempHome.h"

namespace {

using sys::Data;
using sys::NSPasteboard;
using sys::NSPasteboardType;
using sys::URL;

// Plain text, file URLs, links and TIFF in the per-user store, read back by a pasteboard
// object of its own, as another process would.
class NSPasteboardTypesTest : public corvale::test::TempHome {
protected:
    // Each call builds a new pasteboard and store on the name "general", so a second call reaches
    // the same contents only through the store.
    static std::shared_ptr<NSPasteboard> open() {
        return std::make_shared<NSPasteboard>("general", std::make_shared<sys::PasteboardStore>("general"));
    }
    static Data fixture(const std::string& name) {
        return Data::contentsOf(URL::fileURLWithPath(corvale::test::fixture("Graphics/" + name).string()));
    }
};

TEST_F(NSPasteboardTypesTest, urlsAreWrittenAsFileURLsOrLinksWithTheirText) {
    // A path with an accent and spaces shows that the plain-text type holds the path as written,
    // while the file-URL type holds the absoluteString form.
    const auto file = URL::fileURLWithPath("/home/me/Été 2024/a b.png", false);
    const auto link = *URL::string("https://example.com/a?b=1");
    auto writer = open();
    writer->clearContents();
    ASSERT_TRUE(writer->writeObjects({file, link, "plain words"}));

    auto reader = open();
    const auto items = reader->pasteboardItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->types(), (std::vector<std::string>{"public.file-url", "public.utf8-plain-text"}));
    EXPECT_EQ(items[0]->stringForType(NSPasteboardType::fileURL), file.absoluteString());
    EXPECT_EQ(items[0]->stringForType(NSPasteboardType::string), "/home/me/Été 2024/a b.png");
    EXPECT_EQ(items[1]->types(), (std::vector<std::string>{"public.url", "public.utf8-plain-text"}));
    EXPECT_EQ(items[1]->stringForType(NSPasteboardType::string), "https://example.com/a?b=1");
    EXPECT_EQ(reader->stringForType(NSPasteboardType::string), "/home/me/Été 2024/a b.png") << "the first item's";

    // Without the flag, both URL items come back in item order and the plain-text item adds none;
    // passing true keeps only the file URL.
    EXPECT_EQ(reader->readURLs(), (std::vector<URL>{file, link}));
    EXPECT_EQ(reader->readURLs(true), std::vector<URL>{file});
}

TEST_F(NSPasteboardTypesTest, itemsWhoseURLTextIsNoURLAreSkipped) {
    auto pasteboard = open();
    pasteboard->clearContents();
    sys::NSPasteboardItem broken, web, wrongKind;
    broken.setString("not a url with spaces", NSPasteboardType::fileURL);
    web.setString("https://example.com", NSPasteboardType::fileURL);  // a link where a file URL belongs
    wrongKind.setString("file:///tmp/x", NSPasteboardType::string);
    // None of these counts as a URL: text that does not parse, a web link under the file-URL type,
    // and a file URL under the plain-text type.
    ASSERT_TRUE(pasteboard->writeObjects({std::make_shared<sys::NSPasteboardItem>(broken),
                                          std::make_shared<sys::NSPasteboardItem>(web),
                                          std::make_shared<sys::NSPasteboardItem>(wrongKind)}));
    EXPECT_TRUE(pasteboard->readURLs().empty());
    EXPECT_TRUE(open()->readURLs(true).empty());
}

TEST_F(NSPasteboardTypesTest, tiffIsGivenForAnyImage) {
    auto writer = open();
    ASSERT_TRUE(writer->clearContents());
    ASSERT_TRUE(writer->writeObjects({sys::NSImage::fromData(fixture("rgba.png"))}));

    // The PNG went in as an image object, yet a TIFF representation is offered, and decoding it
    // keeps the 24 by 16 pixel size the test expects of the fixture.
    auto tiff = open()->dataForType(NSPasteboardType::tiff);
    ASSERT_TRUE(tiff);
    EXPECT_EQ(sys::sniffImageFormat(tiff->bytes(), tiff->count()), sys::ImageFormat::tiff);
    auto image = sys::NSImage::fromData(*tiff);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelsWide(), 24u);
    EXPECT_EQ(image->pixelsHigh(), 16u);

    // TIFF bytes put there are given as they are.
    const auto page = fixture("page.tif");
    writer->declareTypes({NSPasteboardType::tiff});
    ASSERT_TRUE(writer->setData(page, NSPasteboardType::tiff));
    EXPECT_EQ(open()->dataForType(NSPasteboardType::tiff), page);

    // Text, or an image type declared without bytes, gives none.
    writer->declareTypes({NSPasteboardType::png});
    writer->setString("words", NSPasteboardType::string);
    EXPECT_FALSE(open()->dataForType(NSPasteboardType::tiff));
    writer->clearContents();
    EXPECT_FALSE(open()->dataForType(NSPasteboardType::tiff));
}

}  // namespace
