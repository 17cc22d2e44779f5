/*
 * Tests bookmarkRestore on three files: one inside the app's container, one outside with a stored
 * bookmark, and one outside without. The first two come back unchanged. The third yields no URL,
 * and only after the main queue settles does exactly one application-modal alert name the file by
 * its escaped absolute address.
 */
#include "CorvaleKit/platform/URLDialogExt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CorvaleKit/foundation/BookmarkManager.h"
#include "CorvaleKit/foundation/KText.h"
#include "System/Foundation/Container.h"
#include "tests/CorvaleKit/KitFixture.h"

namespace {

using corvale::bookmarkRestore;

class URLDialogExtTest : public corvale::test::KitFixture {};

TEST_F(URLDialogExtTest, BookmarkRestoreFindsTheFileOrSaysItCannot) {
    const auto container = sys::containerDataURL(corvale::test::kKitTestAppIdentifier);
    const auto inside = container.appendingPathComponent("Documents/notes.txt");
    std::filesystem::create_directories(container.path() + "/Documents");
    std::ofstream(inside.path()) << "notes";
    // Bookmarking must succeed here, or the second case could not tell a restored bookmark from a
    // missing one.
    const auto bookmarked = sys::URL::fileURLWithPath(writeFile("Pictures/cat.png", "cat").string());
    ASSERT_TRUE(corvale::BookmarkManager::shared().bookmarkUrl(bookmarked));
    // The space in the name shows that the alert uses the percent-escaped address.
    const auto unknown = sys::URL::fileURLWithPath(writeFile("Pictures/dog picture.png", "dog").string());

    const struct {
        const char* label;
        sys::URL url;
        std::optional<sys::URL> result;
    } cases[] = {
        // No bookmark is stored for it, and none is needed.
        {"inside the container", inside, inside},
        {"outside, bookmarked", bookmarked, bookmarked},
        {"outside, never bookmarked", unknown, std::nullopt},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so each alert count covers only that call.
        responder().clear();
        EXPECT_EQ(bookmarkRestore(c.url), c.result) << c.label;
        // The alert comes later, from the main queue.
        EXPECT_TRUE(alerts().empty()) << c.label;
        // Only after the main queue settles can a missing alert be told apart from a late one.
        settleMainQueue();
        if (c.result) {
            EXPECT_TRUE(alerts().empty()) << c.label;
            continue;
        }
        ASSERT_EQ(alerts().size(), 1u) << c.label;
        const auto asked = alerts().front();
        EXPECT_EQ(asked.messageText, "");
        EXPECT_EQ(asked.informativeText, "Can't access the file " + unknown.absoluteString());
        EXPECT_NE(asked.informativeText.find("dog%20picture.png"), std::string::npos);
        EXPECT_EQ(asked.buttons, std::vector<std::string>{corvale::KText::sysOK()});
        EXPECT_EQ(asked.presentation, sys::AlertRequest::Presentation::applicationModal);
        EXPECT_EQ(asked.appearance, "NSAppearanceNameDarkAqua");
    }
}

}  // namespace
