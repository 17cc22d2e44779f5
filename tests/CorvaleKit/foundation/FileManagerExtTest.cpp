/*
 * Tests the folder-size helpers against real files in a temporary home. An empty or missing folder
 * sums to zero and formats as "Zero KB". A tree sums every entry below it, with folders and
 * symbolic links counted by their own size. The walk stops at a folder it cannot read. The fixture
 * supplies the shared file manager and turns paths into folder URLs and item sizes.
 */
#include "CorvaleKit/foundation/FileManagerExt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ScopedLocale.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;
using corvale::directorySize;
using corvale::directorySizeString;

class FileManagerExtTest : public corvale::test::TempHome {
protected:
    // Expected sums are read through the same manager the helpers use, so both sides agree on what
    // an item's size is.
    sys::FileManager& files_ = sys::FileManager::defaultManager();

    sys::URL folderURL(const fs::path& path) const {
        // The true flag marks the URL as a directory.
        return sys::URL::fileURLWithPath(path.string(), true);
    }
    std::int64_t sizeOf(const fs::path& path) const {
        // Expected sizes for folders and the link come from this, as the size of the item itself.
        return static_cast<std::int64_t>(files_.attributesOfItem(path.string()).size);
    }
};

TEST_F(FileManagerExtTest, EmptyAndMissingFolders) {
    // Pins the locale so the formatted size text has its English form.
    corvale::test::ScopedLocale scope("en_US.UTF-8", "UTC");
    fs::create_directories(home() / "empty");
    EXPECT_EQ(directorySize(files_, folderURL(home() / "empty")), 0);
    EXPECT_EQ(directorySizeString(files_, folderURL(home() / "empty")), "Zero KB");
    // A missing folder answers zero rather than failing.
    EXPECT_EQ(directorySize(files_, folderURL(home() / "missing")), 0);
}

TEST_F(FileManagerExtTest, SumsEveryItemBelow) {
    corvale::test::ScopedLocale scope("en_US.UTF-8", "UTC");
    writeFile("tree/a.bin", std::string(1000, 'a'));
    writeFile("tree/sub/b.bin", std::string(400, 'b'));
    writeFile("tree/sub/.hidden", std::string(100, 'c'));
    writeFile("tree/Some.app/Contents/x", std::string(50, 'd'));
    writeFile("big.bin", std::string(100000, 'e'));
    // The link points at a 100000-byte file outside the tree, so the later check that the sum
    // stays below 100000 shows the target was not followed.
    fs::create_symlink(home() / "big.bin", home() / "tree/link");

    // Folders add their own size; the link adds its own, not its target's.
    std::int64_t expected = 1000 + 400 + 100 + 50 + sizeOf(home() / "tree/sub") +
                            sizeOf(home() / "tree/Some.app") + sizeOf(home() / "tree/Some.app/Contents") +
                            sizeOf(home() / "tree/link");
    EXPECT_EQ(directorySize(files_, folderURL(home() / "tree")), expected);
    EXPECT_LT(expected, 100000);
}

TEST_F(FileManagerExtTest, StopsAtAnUnreadableFolder) {
    // The skip is needed because a zero mode does not stop root from reading the folder.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    writeFile("tree/a/one.bin", std::string(10, 'a'));
    writeFile("tree/b/two.bin", std::string(20, 'b'));
    writeFile("tree/c/three.bin", std::string(40, 'c'));
    ::chmod((home() / "tree/b").c_str(), 0);
    // The mode is restored straight after the call, before any expectation, so the temporary home
    // can still be removed.
    std::int64_t size = directorySize(files_, folderURL(home() / "tree"));
    ::chmod((home() / "tree/b").c_str(), 0755);
    // a and its file are counted, b itself is visited, c is never reached.
    EXPECT_EQ(size, sizeOf(home() / "tree/a") + 10 + sizeOf(home() / "tree/b"));
}

}  // namespace
