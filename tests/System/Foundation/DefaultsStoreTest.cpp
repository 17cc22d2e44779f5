/*
 * Tests DefaultsStore, which caches one property-list file of preferences that several stores may
 * share. write() applies the named changes, where nullopt removes a key, on top of what is on disk
 * rather than replacing it with the cached dictionary, and its flag reports whether it found
 * changes made elsewhere. refresh() and refreshedValue() reread the file and say whether anything
 * changed. A file that is not a dictionary list is moved aside under a ".corrupt-" name, reported
 * on one stderr line and treated as empty. The last test checks that a write clears the temporary
 * copies killed writers left for the same file.
 */
#include "System/Foundation/DefaultsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "System/Foundation/URL.h"
#include "tests/support/TempHome.h"

using sys::DefaultsStore;
using sys::PlistArray;
using sys::PlistDictionary;
using sys::PropertyList;

namespace fs = std::filesystem;

namespace {

class DefaultsStoreTest : public corvale::test::TempHome {
protected:
    fs::path file() const { return home() / "Preferences" / "com.example.Store.plist"; }
    PlistDictionary onDisk() const {
        auto list = PropertyList::contentsOf(sys::URL::fileURLWithPath(file().string(), false));
        // A list whose root is not a dictionary reads as an empty dictionary.
        return list.asDictionary().value_or(PlistDictionary{});
    }
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(file().parent_path()))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                found.push_back(entry.path());
        return found;
    }
};

TEST_F(DefaultsStoreTest, twoStoresOnOneFileMergeTheirChanges) {
    DefaultsStore first(file().string());
    DefaultsStore second(file().string());
    EXPECT_FALSE(first.refresh());  // the first read finds nothing new: nothing was known

    bool external = true;
    ASSERT_TRUE(first.write({{"mine", PropertyList(1)}, {"shared", PropertyList("first")}},
                            &external));
    // Nothing had changed on disk since the first store last saw it, so nothing external was
    // found.
    EXPECT_FALSE(external);
    // The second has not read the file: the first's keys come in with its write.
    ASSERT_TRUE(second.write({{"theirs", PropertyList(2)}, {"shared", PropertyList("second")}},
                             &external));
    // The file now holds the first store's keys, which the second never read, so its write reports
    // external changes; its own value for "shared" still wins.
    EXPECT_TRUE(external);
    EXPECT_EQ(onDisk(), (PlistDictionary{{"mine", 1}, {"theirs", 2}, {"shared", "second"}}));
    EXPECT_EQ(second.values().at("mine"), PropertyList(1));

    // The first sees the second's write at its next read, and only then.
    EXPECT_EQ(first.values(), (PlistDictionary{{"mine", 1}, {"shared", "first"}}));
    bool changed = false;
    // refreshedValue rereads before answering and sets changed, so one call brings in "theirs" and
    // reports that the contents changed.
    EXPECT_EQ(first.refreshedValue("theirs", &changed), PropertyList(2));
    EXPECT_TRUE(changed);
    EXPECT_EQ(first.values().at("shared"), PropertyList("second"));
    // With no write in between, a second refresh finds nothing new.
    EXPECT_FALSE(first.refresh());

    // A removal reaches the other store too; keys it did not name stay.
    ASSERT_TRUE(second.write({{"mine", std::nullopt}}, &external));
    // The second store read the file at its previous write, so nothing external is found this
    // time.
    EXPECT_FALSE(external);
    EXPECT_TRUE(first.refresh());
    EXPECT_EQ(first.values(), (PlistDictionary{{"theirs", 2}, {"shared", "second"}}));
    // The file stays readable and writable by its owner only.
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DefaultsStoreTest, aCorruptFileIsMovedAsideWithOneLine) {
    // A valid list whose root is an array: it parses but is no dictionary.
    sys::Data notADictionary = PropertyList(PlistArray{1, 2}).xmlData();
    struct Case {
        const char* name;
        std::string contents;
        bool byWrite;  // found by a write, else by a read
    } cases[] = {
        {"garbage, found by a read", "not a property list", false},
        {"garbage, found by a write", "not a property list", true},
        {"a list that is no dictionary, found by a read", notADictionary.string(), false},
        {"a truncated binary list, found by a write", "bplist00\x01\x02", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the whole folder clears the previous case's aside file, so exactly one is
        // expected.
        fs::remove_all(file().parent_path());
        writeFile(fs::relative(file(), home()).string(), c.contents);
        DefaultsStore store(file().string());

        // Everything the store writes to stderr until the capture ends is collected for the checks
        // below.
        testing::internal::CaptureStderr();
        if (c.byWrite) {
            EXPECT_TRUE(store.write({{"after", PropertyList(2)}}));
        } else {
            EXPECT_FALSE(store.refresh());
            EXPECT_EQ(store.values(), PlistDictionary{});
        }
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("kept it as"), std::string::npos) << errors;
        // Exactly one newline: the corruption is reported once, on a single line.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;

        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        std::ifstream in(aside[0], std::ios::binary);
        // The aside file keeps the corrupt bytes unchanged.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.contents);
        // After a write the file holds only the new key, the corrupt contents being dropped; after
        // a read no dictionary is left at the path.
        EXPECT_EQ(onDisk(), (c.byWrite ? PlistDictionary{{"after", 2}} : PlistDictionary{}));
    }
}

}  // namespace

namespace {

// A writer killed between its temporary copy and the rename leaves the copy; the next write,
// under the lock, clears every such copy of this domain and nothing else.
TEST_F(DefaultsStoreTest, theNextWriteRemovesCopiesThatKilledWritersLeft) {
    DefaultsStore store(file().string());
    ASSERT_TRUE(store.write({{"a", PropertyList(1)}}, nullptr));
    const fs::path folder = file().parent_path();
    // This store's temporary copies are named "." plus the file name plus ".tmp-" plus a suffix.
    const std::string own = "." + file().filename().string() + ".tmp-";
    const fs::path stale[] = {folder / (own + "3f9a1c"), folder / (own + "b07e22")};
    // Another domain's copy with the same suffix and an unrelated file must survive.
    const fs::path kept[] = {folder / ".com.example.Other.plist.tmp-3f9a1c", folder / "notes.txt"};
    for (const auto& path : stale) std::ofstream(path) << "half a list";
    for (const auto& path : kept) std::ofstream(path) << "someone else's";
    fs::create_directory(folder / (own + "folder"));  // not a copy of ours: left alone

    // The stale copies are removed by this next write.
    ASSERT_TRUE(store.write({{"b", PropertyList(2)}}, nullptr));
    for (const auto& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(folder / (own + "folder")));
    // The stale copies do not feed into the result; the file holds both writes.
    EXPECT_EQ(onDisk(), (PlistDictionary{{"a", 1}, {"b", 2}}));
}

}  // namespace
