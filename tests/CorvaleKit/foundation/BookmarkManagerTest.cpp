/*
 * Tests the bookmark store, which keeps bookmark bytes in standard user defaults under a key
 * derived from the URL's text. The fixture gives each test a temporary home, a main bundle whose
 * Info.plist names a fixed identifier, and freshly reset defaults and application object. Tests
 * cover the key format, each restore form, a simulated relaunch, container paths, stale bookmarks
 * after a file is replaced, unusable data, and refused creation.
 */
#include "CorvaleKit/foundation/BookmarkManager.h"

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/Container.h"
#include "System/Foundation/URLBookmark.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/support/TempHome.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using corvale::BookmarkManager;
using corvale::test::TempHome;

namespace {

// The identifier written into the test bundle's Info.plist; the container test derives its
// container path from it.
constexpr const char* kBundleID = "com.torvane.BookmarkTests";

class BookmarkManagerTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        writeFile("Kit.app/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" +
                      std::string(kBundleID) + "</string></dict></plist>\n");
        sys::Bundle::overrideMainBundleForTesting(
            sys::URL::fileURLWithPath((home() / "Kit.app").string()));
        // Resetting the defaults in both SetUp and TearDown keeps one test's entries out of the
        // next, which matters because several tests count the whole persistent domain.
        sys::UserDefaults::resetStandardUserDefaults();
        corvale::CorvaleApp::resetForTesting();
    }
    void TearDown() override {
        sys::UserDefaults::resetStandardUserDefaults();
        corvale::CorvaleApp::resetForTesting();
        TempHome::TearDown();
    }

    sys::URL file(const std::string& name, const std::string& contents = "pixels") {
        return sys::URL::fileURLWithPath(writeFile(name, contents).string());
    }
    // Reads the raw stored entry for a URL, so tests can tell whether a restore rewrote it.
    static std::optional<sys::Data> entry(const sys::URL& url) {
        return sys::UserDefaults::standard().dataForKey(
            *BookmarkManager::entryKey(url.absoluteString()));
    }
    static void setEntry(const sys::URL& url, sys::Data data) {
        sys::UserDefaults::standard().setData(std::move(data),
                                              *BookmarkManager::entryKey(url.absoluteString()));
    }
    // Replaces the file with a new one at the same path, as an atomic save does.
    void replace(const std::string& name) {
        writeFile(name + ".new", "new pixels");
        // The rename puts a different file at the same path, which is what makes the stored
        // bookmark stale in the staleness test.
        fs::rename(home() / (name + ".new"), home() / name);
    }

    BookmarkManager& store = BookmarkManager::shared();
};

TEST_F(BookmarkManagerTest, KeyIsTheHexMD5OfTheURLText) {
    EXPECT_EQ(BookmarkManager::entryKey("file:///tmp/a.png"), "a04bfd79b77efaccf5f6adb271b86f1e");
    auto url = file("a.png");
    ASSERT_TRUE(store.bookmarkUrl(url));
    // After one bookmark the persistent domain holds a single entry, whose key is 32 lowercase hex
    // characters and whose value is data.
    auto stored = sys::UserDefaults::standard().persistentDomain();
    ASSERT_EQ(stored.size(), 1u);
    const auto& [key, value] = *stored.begin();
    EXPECT_EQ(key, BookmarkManager::entryKey(url.absoluteString()));
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(value.isData());
}

TEST_F(BookmarkManagerTest, EveryRestoreFindsAFreshBookmark) {
    auto url = file("Pictures/cat.png");
    ASSERT_TRUE(store.bookmarkUrl(url));
    auto before = entry(url);
    EXPECT_EQ(store.restoreURL(url.absoluteString()), url);
    EXPECT_EQ(store.restoreURLObj(url), url);
    // The URL form returns the URL together with a staleness flag, here false; the overload taking
    // a bool returns only the URL.
    EXPECT_EQ(store.restoreURL(url), std::make_pair(std::optional(url), false));
    EXPECT_EQ(store.restoreURL(url, false), url);
    // restoreURLIfStale yields a URL only when the bookmark was stale, so a fresh one gives
    // nothing.
    EXPECT_EQ(store.restoreURLIfStale(url), std::nullopt);
    EXPECT_EQ(entry(url), before) << "a fresh bookmark is not rewritten";
}

TEST_F(BookmarkManagerTest, SurvivesARelaunch) {
    auto url = file("doc.txt");
    ASSERT_TRUE(store.bookmarkUrl(url));
    // synchronize writes the entry out before the reset drops the in-memory defaults, so the new
    // instance can only find it on disk.
    sys::UserDefaults::standard().synchronize();
    sys::UserDefaults::resetStandardUserDefaults();  // the next run reads the file anew
    BookmarkManager nextRun;
    EXPECT_EQ(nextRun.restoreURL(url), std::make_pair(std::optional(url), false));
}

// A bookmark is bytes, so a file name that is no UTF-8 text (legal on Linux) is kept whole.
TEST_F(BookmarkManagerTest, AFileNameThatIsNoUTF8TextSurvivesARelaunchWhole) {
    auto url = file("L\xf6we \xe9t\xe9.png");
    ASSERT_TRUE(store.bookmarkUrl(url));
    ASSERT_TRUE(sys::UserDefaults::standard().synchronize());
    sys::UserDefaults::resetStandardUserDefaults();
    BookmarkManager nextRun;
    auto [restored, isStale] = nextRun.restoreURL(url);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->path(), (home() / "L\xf6we \xe9t\xe9.png").string());
    EXPECT_FALSE(isStale);
}

TEST_F(BookmarkManagerTest, TheKeyDependsOnTheExactText) {
    fs::create_directories(home() / "Folder");
    // The same folder as two URLs whose texts differ by a trailing slash, so they map to different
    // keys.
    auto withSlash = sys::URL::fileURLWithPath((home() / "Folder").string(), true);
    auto withoutSlash = sys::URL::fileURLWithPath((home() / "Folder").string(), false);
    ASSERT_NE(withSlash.absoluteString(), withoutSlash.absoluteString());
    ASSERT_TRUE(store.bookmarkUrl(withSlash));
    EXPECT_TRUE(store.restoreURL(withSlash).first);
    EXPECT_EQ(store.restoreURL(withoutSlash), std::make_pair(std::optional<sys::URL>(), false));
    EXPECT_EQ(store.restoreURL(withoutSlash.absoluteString()), std::nullopt);
}

TEST_F(BookmarkManagerTest, NeverBookmarkedGivesNothingAndWritesNothing) {
    auto url = file("never.png");
    EXPECT_EQ(store.restoreURL(url.absoluteString()), std::nullopt);
    EXPECT_EQ(store.restoreURLObj(url), std::nullopt);
    EXPECT_EQ(store.restoreURL(url), std::make_pair(std::optional<sys::URL>(), false));
    EXPECT_EQ(store.restoreURLIfStale(url), std::nullopt);
    EXPECT_EQ(store.restoreURL(url, false), std::nullopt);
    // Failed restores must not create entries, so the persistent domain stays empty.
    EXPECT_TRUE(sys::UserDefaults::standard().persistentDomain().empty());
}

TEST_F(BookmarkManagerTest, InsideTheContainerNoBookmarkIsNeeded) {
    // A path under the container for the test bundle's identifier. No bookmark was ever made for
    // it, yet the URL forms return it unchanged and not stale.
    auto inside = sys::containerDataURL(kBundleID).appendingPathComponent("Documents/shot.png");
    EXPECT_EQ(store.restoreURLObj(inside), inside);
    EXPECT_EQ(store.restoreURL(inside), std::make_pair(std::optional(inside), false));
    EXPECT_EQ(store.restoreURL(inside, true), inside);
    EXPECT_EQ(store.restoreURLIfStale(inside), std::nullopt);
    // The text form applies no container test: it looks the entry up.
    EXPECT_EQ(store.restoreURL(inside.absoluteString()), std::nullopt);
}

TEST_F(BookmarkManagerTest, StaleBookmarksAreRenewedUnlessTheyCameFromABookmark) {
    using Store = BookmarkManager;
    using URL = sys::URL;
    // Each case restores a freshly bookmarked file after it was replaced, and states whether the
    // stored entry was rewritten.
    struct Case {
        const char* name;
        std::function<std::optional<URL>(Store&, const URL&)> restore;
        bool renewed;
    };
    const Case cases[] = {
        {"URL form",
         [](Store& s, const URL& u) {
             auto [url, stale] = s.restoreURL(u);
             EXPECT_TRUE(stale);
             return url;
         },
         true},
        {"text form", [](Store& s, const URL& u) { return s.restoreURL(u.absoluteString()); }, true},
        {"if stale", [](Store& s, const URL& u) { return s.restoreURLIfStale(u); }, true},
        {"not from a bookmark URL", [](Store& s, const URL& u) { return s.restoreURL(u, false); },
         true},
        {"from a bookmark URL", [](Store& s, const URL& u) { return s.restoreURL(u, true); }, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A distinct file name per case, stale0.png, stale1.png and so on, keeps the cases'
        // entries apart.
        std::string name = "stale" + std::to_string(n++) + ".png";
        auto url = file(name);
        ASSERT_TRUE(store.bookmarkUrl(url));
        auto old = entry(url);
        replace(name);
        EXPECT_EQ(c.restore(store, url), url);
        // The entry differs from the saved bytes only when the restore renewed it; only the bool
        // form passed true leaves it unchanged.
        EXPECT_EQ(entry(url) != old, c.renewed);
        // After a renewal the bookmark is fresh; without one it is still stale.
        EXPECT_EQ(store.restoreURLIfStale(url).has_value(), !c.renewed);
    }
}

TEST_F(BookmarkManagerTest, DataThatIsNoBookmarkResolvesToNothingAndStays) {
    auto url = file("a.png");
    const sys::Data junk = sys::Data::fromString("not a bookmark at all");
    // Arbitrary bytes are stored under the URL's key. Every restore form gives nothing, and the
    // entry is left as it was.
    setEntry(url, junk);
    EXPECT_EQ(store.restoreURL(url.absoluteString()), std::nullopt);
    EXPECT_EQ(store.restoreURLObj(url), std::nullopt);
    EXPECT_EQ(store.restoreURL(url), std::make_pair(std::optional<sys::URL>(), false));
    EXPECT_EQ(store.restoreURLIfStale(url), std::nullopt);
    EXPECT_EQ(store.restoreURL(url, false), std::nullopt);
    EXPECT_EQ(entry(url), junk);
}

TEST_F(BookmarkManagerTest, BookmarkWithoutScopeOnlyResolvesOnTheSecondAttempt) {
    auto url = file("plain.png");
    setEntry(url, sys::bookmarkData(url));  // made without the security scope
    // The text and URL forms fail on this data, while the bool form passed false resolves it.
    EXPECT_EQ(store.restoreURL(url.absoluteString()), std::nullopt);
    EXPECT_EQ(store.restoreURL(url), std::make_pair(std::optional<sys::URL>(), false));
    EXPECT_EQ(store.restoreURL(url, false), url);
}

TEST_F(BookmarkManagerTest, RefusedCreationKeepsThePreviousEntry) {
    auto url = file("gone-soon.png");
    ASSERT_TRUE(store.bookmarkUrl(url));
    auto before = entry(url);
    fs::remove(home() / "gone-soon.png");
    // With the file gone, creation fails and the earlier entry is kept byte for byte. An https URL
    // is refused too, leaving only that one entry.
    EXPECT_FALSE(store.bookmarkUrl(url));
    EXPECT_EQ(entry(url), before);
    EXPECT_FALSE(store.bookmarkUrl(*sys::URL::string("https://example.org/a.png")));
    EXPECT_EQ(sys::UserDefaults::standard().persistentDomain().size(), 1u);
}

}  // namespace
