/*
 * Tests of FileManager against a temporary home. Each test makes files with the filesystem
 * library, calls one group of FileManager methods and checks the result on disk. Failures are read
 * through codeOf, which also requires every thrown error to be in the Cocoa domain and to name a
 * path. The last tests swap the main bundle to see where the standard folders resolve with and
 * without a bundled application. TearDown restores the bundle to this executable's folder.
 */
#include "System/Foundation/FileManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "System/Foundation/Bundle.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;
using sys::FileManager;
using sys::URL;

namespace {

class FileManagerTest : public corvale::test::TempHome {
protected:
    // Two tests point the main bundle elsewhere. This resets it to the folder holding the running
    // executable, found through /proc/self/exe, so later tests see the usual bundle.
    void TearDown() override {
        sys::Bundle::overrideMainBundleForTesting(
            URL::fileURLWithPath(fs::read_symlink("/proc/self/exe").parent_path().string(), true));
        TempHome::TearDown();
    }
    // The shared instance; every test in this file goes through it.
    FileManager& fm = FileManager::defaultManager();
    std::string path(const std::string& relative) const { return (home() / relative).string(); }
    URL url(const std::string& relative, bool isDirectory = false) const {
        return URL::fileURLWithPath(path(relative), isDirectory);
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(home() / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs `operation` and returns the Cocoa code it threw, or 0.
    template <class F>
    long codeOf(F operation) {
        // Exceptions other than sys::Error are not caught here, so they escape and fail the test.
        try {
            operation();
        } catch (const sys::Error& e) {
            EXPECT_EQ(e.domain(), sys::NSCocoaErrorDomain);
            // at() throws std::out_of_range when the key is absent, so an error that names no path
            // fails too.
            EXPECT_FALSE(e.userInfo().at(sys::NSFilePathErrorKey).empty());
            return e.code();
        }
        return 0;
    }
    // temporaryFolderAndCurrentFolder sets TMPDIR through this member.
    corvale::test::ScopedEnvironment env;
};

// fileExists follows links: a link to a folder reports a folder, and a dangling link counts as
// absent.
TEST_F(FileManagerTest, existenceFollowsLinks) {
    writeFile("file.txt", "x");
    fs::create_directory(home() / "dir");
    fs::create_symlink(home() / "dir", home() / "dirLink");
    fs::create_symlink(home() / "nowhere", home() / "dangling");
    struct Case {
        const char* name;
        bool exists;
        bool isDirectory;
    } cases[] = {
        {"file.txt", true, false},  {"dir", true, true},       {"dirLink", true, true},
        {"dangling", false, false}, {"missing", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag starts as the opposite of the expected answer, so a fileExists that never
        // writes it fails. For absent items it must be written as false.
        bool isDirectory = !c.isDirectory;
        EXPECT_EQ(fm.fileExists(path(c.name), &isDirectory), c.exists);
        EXPECT_EQ(isDirectory, c.isDirectory);
    }
    // An empty path is never an existing file.
    EXPECT_FALSE(fm.fileExists(""));
    EXPECT_TRUE(fm.isReadableFile(path("file.txt")));
    EXPECT_TRUE(fm.isWritableFile(path("file.txt")));
    EXPECT_FALSE(fm.isExecutableFile(path("file.txt")));
    EXPECT_TRUE(fm.isDeletableFile(path("file.txt")));
    // A missing item cannot be deleted.
    EXPECT_FALSE(fm.isDeletableFile(path("missing")));
}

// Without intermediates, a missing parent fails with NoSuchFile. With intermediates, every level
// is made with 0700, as seen on "a". Asking again with intermediates is no error, but asking again
// without them reports FileExists. A plain file at the target also reports FileExists, and a path
// beneath a file fails and leaves the file untouched.
TEST_F(FileManagerTest, createsFolders) {
    EXPECT_EQ(codeOf([&] { fm.createDirectory(url("a/b/c"), false); }), sys::NSFileNoSuchFileError);
    EXPECT_EQ(codeOf([&] { fm.createDirectory(url("a/b/c"), true, 0700); }), 0);
    EXPECT_TRUE(fs::is_directory(home() / "a/b/c"));
    EXPECT_EQ(fs::status(home() / "a").permissions(), fs::perms::owner_all);
    EXPECT_EQ(codeOf([&] { fm.createDirectory(url("a/b/c"), true); }), 0);
    EXPECT_EQ(codeOf([&] { fm.createDirectory(url("a/b/c"), false); }),
              sys::NSFileWriteFileExistsError);
    writeFile("plain", "x");
    EXPECT_EQ(codeOf([&] { fm.createDirectory(url("plain"), true); }),
              sys::NSFileWriteFileExistsError);
    EXPECT_NE(codeOf([&] { fm.createDirectory(url("plain/sub"), true); }), 0);
    EXPECT_EQ(read("plain"), "x");
}

// createFile reports failure by returning false instead of throwing. It replaces contents and
// mode, so 0600 here gives owner read and write only. contents() returns nullopt for a missing
// file.
TEST_F(FileManagerTest, createFileWritesOrReplacesAndAnswersFalseOnFailure) {
    EXPECT_TRUE(fm.createFile(path("new.txt")));
    EXPECT_EQ(read("new.txt"), "");
    EXPECT_TRUE(fm.createFile(path("new.txt"), sys::Data::fromString("content"), 0600));
    EXPECT_EQ(read("new.txt"), "content");
    EXPECT_EQ(fs::status(home() / "new.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fm.createFile(path("missing/new.txt")));
    EXPECT_EQ(fm.contents(path("new.txt")), sys::Data::fromString("content"));
    EXPECT_FALSE(fm.contents(path("missing.txt")).has_value());
}

// A folder link inside the tree is removed as a link; the folder it points to keeps its file.
// Removing the tree again reports NoSuchFile.
TEST_F(FileManagerTest, removesFilesFoldersAndLinksButNotLinkTargets) {
    writeFile("tree/a/b.txt", "b");
    writeFile("tree/c.txt", "c");
    writeFile("target/keep.txt", "k");
    fs::create_directory_symlink(home() / "target", home() / "tree/link");
    EXPECT_EQ(codeOf([&] { fm.removeItem(url("tree")); }), 0);
    EXPECT_FALSE(fs::exists(home() / "tree"));
    EXPECT_EQ(read("target/keep.txt"), "k");
    EXPECT_EQ(codeOf([&] { fm.removeItem(url("tree")); }), sys::NSFileNoSuchFileError);
}

// moveItem never replaces: a taken destination reports FileExists and leaves both files as they
// were. A source that is already gone reports NoSuchFile.
TEST_F(FileManagerTest, movesWithoutReplacing) {
    writeFile("from.txt", "from");
    writeFile("taken.txt", "taken");
    EXPECT_EQ(codeOf([&] { fm.moveItem(url("from.txt"), url("taken.txt")); }),
              sys::NSFileWriteFileExistsError);
    EXPECT_EQ(read("from.txt"), "from");
    EXPECT_EQ(read("taken.txt"), "taken");
    EXPECT_EQ(codeOf([&] { fm.moveItem(url("from.txt"), url("to.txt")); }), 0);
    EXPECT_EQ(read("to.txt"), "from");
    EXPECT_FALSE(fs::exists(home() / "from.txt"));
    EXPECT_EQ(codeOf([&] { fm.moveItem(url("from.txt"), url("again.txt")); }),
              sys::NSFileNoSuchFileError);
}

// A folder copy keeps bytes (including NUL bytes), the 0750 mode, the relative text of a link (the
// link itself is copied, not its target) and the modification time. The 1600000000.5 date checks
// that the half second survives to within a millisecond. The source must stay unchanged.
TEST_F(FileManagerTest, copiesTreesWithLinksModesAndDates) {
    writeFile("src/sub/data.bin", std::string("\0\1\2", 3));
    writeFile("src/run.sh", "#!/bin/sh\n");
    fs::permissions(home() / "src/run.sh", fs::perms(0750));
    fs::create_symlink("sub/data.bin", home() / "src/link");
    auto date = sys::Date::fromTimeIntervalSince1970(1600000000.5);
    fm.setAttributes(path("src/sub/data.bin"), std::nullopt, date);

    EXPECT_EQ(codeOf([&] { fm.copyItem(url("src", true), url("dst", true)); }), 0);
    EXPECT_EQ(read("dst/sub/data.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(fs::status(home() / "dst/run.sh").permissions(), fs::perms(0750));
    EXPECT_TRUE(fs::is_symlink(home() / "dst/link"));
    EXPECT_EQ(fs::read_symlink(home() / "dst/link"), "sub/data.bin");
    EXPECT_NEAR(
        fm.attributesOfItem(path("dst/sub/data.bin")).modificationDate.timeIntervalSince1970(),
        1600000000.5, 1e-3);
    EXPECT_EQ(read("src/sub/data.bin"), std::string("\0\1\2", 3));

    // An existing destination reports FileExists, while a missing source reports the read variant
    // ReadNoSuchFile, unlike moveItem's NoSuchFile.
    EXPECT_EQ(codeOf([&] { fm.copyItem(url("src/run.sh"), url("dst/run.sh")); }),
              sys::NSFileWriteFileExistsError);
    EXPECT_EQ(codeOf([&] { fm.copyItem(url("absent"), url("x")); }),
              sys::NSFileReadNoSuchFileError);
}

TEST_F(FileManagerTest, aFolderIsNotCopiedIntoItself) {
    writeFile("loop/file.txt", "x");
    // Copying a folder into its own subfolder must fail, and no subfolder may be made.
    EXPECT_NE(codeOf([&] { fm.copyItem(url("loop", true), url("loop/inner", true)); }), 0);
    EXPECT_FALSE(fs::exists(home() / "loop/inner"));
}

// One file in the source cannot be read. The copy must fail with ReadNoPermission and leave no
// `dst`, so whatever was copied before the failure must be gone too.
TEST_F(FileManagerTest, aFailedCopyLeavesNoHalfCopy) {
    // Root bypasses the read permission, so the failure could not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    writeFile("src/a.txt", "a");
    writeFile("src/z-locked.txt", "z");
    fs::permissions(home() / "src/z-locked.txt", fs::perms::none);
    EXPECT_EQ(codeOf([&] { fm.copyItem(url("src", true), url("dst", true)); }),
              sys::NSFileReadNoPermissionError);
    EXPECT_FALSE(fs::exists(home() / "dst"));
}

// Directory listings come as URLs in name order, hidden names included and folders with a trailing
// slash. skipsHiddenFiles drops .hidden and leaves 3 entries. The path form returns bare names. A
// missing folder, or a plain file listed as a folder, reports ReadNoSuchFile.
TEST_F(FileManagerTest, listsFolders) {
    writeFile("list/b.txt", "");
    writeFile("list/a.png", "");
    writeFile("list/.hidden", "");
    fs::create_directory(home() / "list/sub");
    std::vector<std::string> all;
    for (const auto& u : fm.contentsOfDirectory(url("list", true)))
        all.push_back(u.absoluteString());
    std::string base = url("list", true).absoluteString();
    EXPECT_EQ(all, (std::vector<std::string>{base + ".hidden", base + "a.png", base + "b.txt",
                                             base + "sub/"}));
    EXPECT_EQ(fm.contentsOfDirectory(url("list", true), {.skipsHiddenFiles = true}).size(), 3u);
    EXPECT_EQ(fm.contentsOfDirectoryAtPath(path("list")),
              (std::vector<std::string>{".hidden", "a.png", "b.txt", "sub"}));
    EXPECT_EQ(codeOf([&] { fm.contentsOfDirectory(url("absent", true)); }),
              sys::NSFileReadNoSuchFileError);
    EXPECT_EQ(codeOf([&] { fm.contentsOfDirectoryAtPath(path("list/b.txt")); }),
              sys::NSFileReadNoSuchFileError);
}

// enumerate walks depth first in name order, each folder's contents right after the folder itself.
// skipsPackageDescendants lists Tool.app but nothing inside it. skipsSubdirectoryDescendants lists
// only the top level. A missing folder throws.
TEST_F(FileManagerTest, enumeratesDeeply) {
    writeFile("walk/a/one.txt", "");
    writeFile("walk/b.txt", "");
    writeFile("walk/.git/config", "");
    writeFile("walk/Tool.app/Contents/Info.plist", "");
    auto walk = [&](sys::DirectoryEnumerationOptions options, int limit = 1000) {
        std::vector<std::string> seen;
        fm.enumerate(url("walk", true), options, [&](const URL& item) {
            // This strips "<walk>/" from each path, so ".../walk/a/one.txt" becomes "a/one.txt".
            seen.push_back(item.path().substr(path("walk").size() + 1));
            // The callback returns false once `limit` items are seen, which ends the walk. With
            // limit 2 it stops after ".git/config".
            return static_cast<int>(seen.size()) < limit;
        });
        return seen;
    };
    EXPECT_EQ(walk({}), (std::vector<std::string>{
                            ".git", ".git/config", "Tool.app", "Tool.app/Contents",
                            "Tool.app/Contents/Info.plist", "a", "a/one.txt", "b.txt"}));
    EXPECT_EQ(walk({.skipsHiddenFiles = true, .skipsPackageDescendants = true}),
              (std::vector<std::string>{"Tool.app", "a", "a/one.txt", "b.txt"}));
    EXPECT_EQ(walk({.skipsSubdirectoryDescendants = true}),
              (std::vector<std::string>{".git", "Tool.app", "a", "b.txt"}));
    EXPECT_EQ(walk({}, 2), (std::vector<std::string>{".git", ".git/config"}));
    EXPECT_EQ(fm.subpathsOfDirectory(path("walk/a")), std::vector<std::string>{"one.txt"});
    EXPECT_THROW(fm.enumerate(url("absent", true), {}, [](const URL&) { return true; }),
                 sys::Error);
}

// A folder that cannot be read is still passed to the item handler, then to the error handler.
// Since the error handler returns true, the walk goes on to open.txt.
TEST_F(FileManagerTest, anUnreadableSubfolderGoesToTheErrorHandler) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    writeFile("walk/closed/secret.txt", "");
    writeFile("walk/open.txt", "");
    fs::permissions(home() / "walk/closed", fs::perms::none);
    std::vector<std::string> seen, failed;
    fm.enumerate(
        url("walk", true), {},
        [&](const URL& item) {
            seen.push_back(item.lastPathComponent());
            return true;
        },
        [&](const URL& item, const sys::Error&) {
            failed.push_back(item.lastPathComponent());
            return true;
        });
    // Permissions are restored before the checks so the folder can still be removed afterwards.
    fs::permissions(home() / "walk/closed", fs::perms::owner_all);
    EXPECT_EQ(seen, (std::vector<std::string>{"closed", "open.txt"}));
    EXPECT_EQ(failed, std::vector<std::string>{"closed"});
}

// attributesOfItem describes the item named and does not follow links: a link reports
// symbolicLink. The other fields match what the test wrote and who runs it. setAttributes changes
// mode and modification time, and a missing item reports NoSuchFile.
TEST_F(FileManagerTest, attributesDescribeTheItemItself) {
    writeFile("file.txt", "12345");
    fs::permissions(home() / "file.txt", fs::perms(0640));
    fs::create_symlink(home() / "file.txt", home() / "link");
    // One minute back leaves room for coarse file timestamps.
    auto before = sys::Date::now().addingTimeInterval(-60);

    auto file = fm.attributesOfItem(path("file.txt"));
    EXPECT_EQ(file.type, sys::FileType::regular);
    EXPECT_EQ(file.size, 5u);
    EXPECT_EQ(file.posixPermissions, 0640u);
    EXPECT_GT(file.modificationDate, before);
    EXPECT_EQ(file.ownerAccountID, ::getuid());
    EXPECT_EQ(file.referenceCount, 1u);
    // Not every filesystem records a creation date, so it is checked only when present.
    if (file.creationDate) {
        EXPECT_GT(*file.creationDate, before);
    }

    EXPECT_EQ(fm.attributesOfItem(path("link")).type, sys::FileType::symbolicLink);
    EXPECT_EQ(fm.attributesOfItem(home().string()).type, sys::FileType::directory);
    EXPECT_EQ(codeOf([&] { fm.attributesOfItem(path("absent")); }), sys::NSFileReadNoSuchFileError);

    fm.setAttributes(path("file.txt"), 0600, sys::Date::fromTimeIntervalSince1970(1000000000));
    auto changed = fm.attributesOfItem(path("file.txt"));
    EXPECT_EQ(changed.posixPermissions, 0600u);
    // A whole number of seconds, so exact equality is expected.
    EXPECT_EQ(changed.modificationDate.timeIntervalSince1970(), 1000000000.0);
    EXPECT_EQ(codeOf([&] { fm.setAttributes(path("absent"), 0600); }), sys::NSFileNoSuchFileError);
}

// With a bundled application as the main bundle, the library and document folders move into
// ".local/share/Containers/com.example.Sample/Data" under home. Downloads and Pictures stay in the
// user's own home. homeDirectoryForCurrentUser becomes the container, and the local domain yields
// nothing.
TEST_F(FileManagerTest, standardFoldersLieInTheContainerOfABundledApplication) {
    sys::Bundle::overrideMainBundleForTesting(
        URL::fileURLWithPath(corvale::test::fixture("Foundation/Sample.app").string(), true));
    auto container = home() / ".local/share/Containers/com.example.Sample/Data";
    using D = sys::SearchPathDirectory;
    struct Case {
        D directory;
        fs::path expected;
    } cases[] = {
        {D::documentDirectory, container / "Documents"},
        {D::libraryDirectory, container / "Library"},
        {D::applicationSupportDirectory, container / "Library/Application Support"},
        {D::cachesDirectory, container / "Library/Caches"},
        {D::downloadsDirectory, home() / "Downloads"},
        {D::picturesDirectory, home() / "Pictures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.string());
        auto urls = fm.urls(c.directory);
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0].path(), c.expected.string());
        // Every standard folder URL must be marked as a directory path.
        EXPECT_TRUE(urls[0].hasDirectoryPath());
    }
    EXPECT_EQ(fm.homeDirectoryForCurrentUser().path(), container.string());
    EXPECT_TRUE(fm.urls(D::documentDirectory, sys::SearchPathDomainMask::localDomainMask).empty());
}

// Without a bundle, the folders follow user-dirs.dirs. "$HOME/Fetched" expands against the home,
// and the trailing slash in "/srv/papers/" is dropped. Movies, which the file does not list, falls
// back to ~/Videos. Caches and application support use the XDG defaults.
TEST_F(FileManagerTest, standardFoldersFollowTheUsersFoldersWithoutABundle) {
    fs::create_directories(home() / "plain");
    sys::Bundle::overrideMainBundleForTesting(URL::fileURLWithPath(path("plain"), true));
    writeFile(".config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"
              "XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n");
    using D = sys::SearchPathDirectory;
    struct Case {
        D directory;
        fs::path expected;
    } cases[] = {
        {D::downloadsDirectory, home() / "Fetched"},
        {D::documentDirectory, "/srv/papers"},
        {D::moviesDirectory, home() / "Videos"},
        {D::cachesDirectory, home() / ".cache"},
        {D::applicationSupportDirectory, home() / ".local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.string());
        EXPECT_EQ(fm.urls(c.directory).at(0).path(), c.expected.string());
    }
    EXPECT_EQ(fm.homeDirectoryForCurrentUser().path(), home().string());
    // urls() only computes paths. The folder appears only when url() is asked to create it, which
    // the next two lines show.
    EXPECT_FALSE(fs::exists(home() / "Fetched"));
    EXPECT_EQ(fm.url(D::downloadsDirectory, sys::SearchPathDomainMask::userDomainMask, true).path(),
              (home() / "Fetched").string());
    EXPECT_TRUE(fs::is_directory(home() / "Fetched"));
}

// temporaryDirectory takes TMPDIR as it stands, marked as a directory. The current folder matches
// what the filesystem library reports.
TEST_F(FileManagerTest, temporaryFolderAndCurrentFolder) {
    env.set("TMPDIR", path("scratch"));
    EXPECT_EQ(fm.temporaryDirectory().path(), path("scratch"));
    EXPECT_TRUE(fm.temporaryDirectory().hasDirectoryPath());
    EXPECT_EQ(fm.currentDirectoryPath(), fs::current_path().string());
}

}  // namespace
