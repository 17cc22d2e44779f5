/*
 * Tests CorvaleKit's Finder helpers in a temporary home, against a platform that records what it
 * is handed instead of acting. The helpers covered are showing items, turning URLs into path
 * strings, opening folders inside and outside the app's container, selecting files after opening
 * their folder, and passing URLs to the system. The fixture installs a main bundle with a fixed
 * identifier, which fixes where the container lies. It resets CorvaleApp's testing state on both
 * sides of each test. The recording platform is created last in SetUp and released first in
 * TearDown.
 */
#include "CorvaleKit/foundation/URLFinderExt.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/Container.h"
#include "System/Foundation/URLBookmark.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"

namespace {

namespace fs = std::filesystem;
using sys::URL;

// An application with its container in a fresh home; the file manager and the workspace
// record what they are handed.
class URLFinderExtTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // container() looks up this same identifier, so folders under container() count as inside
        // the app's container.
        corvale::test::useMainBundle(home() / "Apps/Finder Test.app",
                                     corvale::test::bundleIdentifierEntry("com.example.finder"));
        corvale::CorvaleApp::resetForTesting();
        // Built after the bundle and app reset; the tests read the recorded items, folders and
        // URLs from this object.
        platform = std::make_unique<corvale::test::RecordingPlatform>();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the platform goes before the app state is
        // reset and the bundle is restored.
        platform.reset();
        corvale::CorvaleApp::resetForTesting();
        corvale::test::restoreMainBundle();
        TempHome::TearDown();
    }
    // The folder is created on disk first because bookmarking needs an existing target; the true
    // flag marks the URL as a directory.
    static URL folderURL(const fs::path& path) {
        fs::create_directories(path);
        return URL::fileURLWithPath(path.string(), true);
    }
    fs::path container() const { return sys::containerDataURL("com.example.finder").path(); }
    std::vector<std::vector<URL>> shownFolders() const { return platform->services()->shownFolders(); }

    std::unique_ptr<corvale::test::RecordingPlatform> platform;
};

TEST_F(URLFinderExtTest, showInFinderTakesABarePathAsAFile) {
    const auto file = writeFile("My Pictures/a b.png", "x");
    const auto fileURL = URL::fileURLWithPath(file.string(), false);
    // A scheme-less string whose space is escaped as %20; the test expects showInFinder to treat
    // it as the same file as fileURL, so both calls record {fileURL}.
    const auto bare = URL::string((home() / "My%20Pictures/a%20b.png").string());
    // Guards the premise: if parsing had given the string a scheme, it would no longer be a bare
    // path.
    ASSERT_TRUE(bare && bare->scheme().empty());

    corvale::showInFinder(*bare);
    corvale::showInFinder(fileURL);
    EXPECT_EQ(platform->services()->shownItems(), (std::vector<std::vector<URL>>{{fileURL}, {fileURL}}));
}

TEST_F(URLFinderExtTest, goFilePathKeepsEscapesAndFolderSlashes) {
    struct Case {
        URL url;
        std::string path;
    };
    const Case cases[] = {
        {URL::fileURLWithPath("/Users/me/My Folder", true), "/Users/me/My%20Folder/"},
        {URL::fileURLWithPath("/Users/me/notes.txt", false), "/Users/me/notes.txt"},
        {*URL::string("https://example.com/a%20b?c=d"), "https://example.com/a%20b?c=d"},
        {*URL::string("relative/path"), "relative/path"},
    };
    // Escapes are kept and directory URLs gain a trailing slash, e.g. "/Users/me/My Folder" gives
    // "/Users/me/My%20Folder/"; non-file and relative URLs come back unchanged.
    for (const auto& c : cases) EXPECT_EQ(corvale::goFilePath(c.url), c.path) << c.url.absoluteString();
}

TEST_F(URLFinderExtTest, foldersInsideTheContainerOpenAtOnce) {
    const auto folder = folderURL(container() / "Documents/My Projects");
    // Inside the container no bookmark is needed, so one call shows the folder.
    corvale::openFolderInFinder(folder);
    EXPECT_EQ(shownFolders(), (std::vector<std::vector<URL>>{{folder}}));
}

TEST_F(URLFinderExtTest, foldersOutsideOpenThroughTheirBookmark) {
    const auto folder = folderURL(home() / "Outside Folder");
    ::testing::internal::CaptureStdout();
    // Never bookmarked: the call must print nothing and show nothing.
    corvale::openFolderInFinder(folder);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "never bookmarked: nothing, quietly";
    EXPECT_TRUE(shownFolders().empty());

    // Bookmarking an existing folder succeeds, and after that the same call shows it.
    ASSERT_TRUE(corvale::bookmark(folder));
    corvale::openFolderInFinder(folder);
    EXPECT_EQ(shownFolders(), (std::vector<std::vector<URL>>{{folder}}));
    // A count of zero means every start of security-scoped access was matched by a stop.
    EXPECT_EQ(sys::securityScopedAccessCount(folder), 0) << "access is given back";

    // A path that was never created cannot be bookmarked.
    EXPECT_FALSE(corvale::bookmark(URL::fileURLWithPath((home() / "absent").string(), true)));
}

TEST_F(URLFinderExtTest, filesAreSelectedWhateverCameOfOpening) {
    const auto folder = folderURL(home() / "Shots");
    const auto file = URL::fileURLWithPath(writeFile("Shots/one.png", "x").string(), false);
    // One pass with the open reported as succeeding and one as failing; the file must be selected
    // either way.
    for (bool opens : {true, false}) {
        // A fresh recorder each pass, so the lists read below hold only this pass's calls.
        corvale::test::RecordingPlatform scoped;
        scoped.recorder()->setAnswer(opens);
        corvale::openFolderInFinderAndSelectFiles(folder, {file});
        // The selection can arrive later than the call, so the test polls instead of checking
        // once.
        EXPECT_TRUE(corvale::test::eventually([&] { return scoped.services()->shownItems().size() == 1; })) << opens;
        EXPECT_EQ(scoped.recorder()->openedURLs(), std::vector<URL>{folder});
        EXPECT_EQ(scoped.services()->shownItems().at(0), std::vector<URL>{file});
    }
}

TEST_F(URLFinderExtTest, openUseSystemAppHandsTheURLOver) {
    const auto link = *URL::string("https://example.com/doc");
    corvale::openUseSystemApp(link);
    EXPECT_EQ(platform->recorder()->openedURLs(), std::vector<URL>{link});
}

}  // namespace
