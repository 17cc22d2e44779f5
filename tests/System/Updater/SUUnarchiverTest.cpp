/*
 * Tests sys::SUUnarchiver::unarchive by feeding it archives built in memory by the fixtures and
 * checking what lands on disk. Each test goes through unpack(), which wipes "outside", recreates
 * "update" beneath it and turns a thrown sys::Error into a return value, so success reads as an
 * empty optional. strays() then shows whether anything was written beside the update folder rather
 * than inside it. The cases cover four formats with modes, links and times, names and links that
 * climb out, zips read through their central directory, and bytes that are no archive.
 */
#include "System/Updater/SUUnarchiver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "System/Foundation/Error.h"
#include "System/Updater/SUErrors.h"
#include "tests/System/Updater/UpdateFixtures.h"
#include "tests/support/TempHome.h"

using corvale::test::ArchiveEntry;
using corvale::test::ArchiveFormat;
using Kind = ArchiveEntry::Kind;
namespace fs = std::filesystem;

namespace {

class SUUnarchiverTest : public corvale::test::TempHome {
protected:
    // Unpacks into a fresh "update" folder inside "outside"; returns the error, if any.
    std::optional<sys::Error> unpack(const std::string& bytes) {
        // Wiping the whole outside folder first keeps an earlier iteration's files from showing up
        // as strays or clashing with what the next archive creates.
        fs::remove_all(outside());
        fs::create_directories(folder());
        try {
            sys::SUUnarchiver::unarchive(bytes.data(), bytes.size(), folder().string());
            return std::nullopt;
        } catch (const sys::Error& error) {
            // Only sys::Error is caught; any other exception escapes and fails the test as an
            // error.
            return error;
        }
    }
    fs::path outside() const { return home() / "outside"; }
    fs::path folder() const { return outside() / "update"; }
    // What the outside folder holds apart from the update's folder.
    std::vector<std::string> strays() const {
        std::vector<std::string> names;
        // directory_iterator needs outside() to exist, which unpack() ensures, so call strays()
        // only after unpack().
        for (const auto& entry : fs::directory_iterator(outside()))
            if (entry.path() != folder()) names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(SUUnarchiverTest, UnpacksEachFormatWithModesLinksAndTimes) {
    for (auto format : {ArchiveFormat::tarGz, ArchiveFormat::tarXz, ArchiveFormat::tarBz2, ArchiveFormat::zip}) {
        auto entries = corvale::test::appEntries("com.torvane.Lumeno", "2", "2.0");
        entries.push_back({Kind::file, "Lumeno.app/Contents/Resources/setuid", "x", 04755});
        entries.push_back({Kind::file, "Lumeno.app/Contents/Resources/everyones", "x", 0666});
        entries.push_back({Kind::folder, "Lumeno.app/Contents/Shared", "", 0777});
        // Zip gets no hard link entry, so the equivalence check further down is skipped for zip as
        // well.
        if (format != ArchiveFormat::zip)
            entries.push_back({Kind::hardlink, "Lumeno.app/Contents/Resources/same.txt",
                               "Lumeno.app/Contents/Resources/version.txt"});
        // The leading "./" and trailing slash check that such a name still lands at
        // Contents/Empty.
        entries.push_back({Kind::folder, "./Lumeno.app/Contents/Empty/", "", 0750});
        const auto error = unpack(corvale::test::makeArchive(format, entries));
        ASSERT_FALSE(error) << int(format) << ": " << error->localizedDescription();

        const auto app = folder() / "Lumeno.app/Contents";
        EXPECT_EQ(corvale::test::readFile(app / "Resources/version.txt"), "2\n");
        EXPECT_EQ(fs::read_symlink(app / "Resources/current.txt"), "version.txt");
        EXPECT_EQ(corvale::test::readFile(app / "Resources/current.txt"), "2\n");
        EXPECT_EQ(fs::status(app / "MacOS/Lumeno").permissions(), fs::perms(0755));
        // The archive asks for 04755; only 0755 may remain, without the set-user-ID bit.
        EXPECT_EQ(fs::status(app / "Resources/setuid").permissions(), fs::perms(0755)) << "never set-user-ID";
        EXPECT_EQ(fs::status(app / "Empty").permissions(), fs::perms(0750));
        // The archive asks for 0666 here and 0777 for Shared; the group and other write bits must
        // be cleared, giving 0644 and 0755.
        EXPECT_EQ(fs::status(app / "Resources/everyones").permissions(), fs::perms(0644)) << "no one else writes";
        EXPECT_EQ(fs::status(app / "Shared").permissions(), fs::perms(0755)) << "no one else writes";
        // umask can only be read by setting it, so it is set to 0 and restored at once. MacOS has
        // no entry of its own and comes into being as the parent of MacOS/Lumeno, so with umask
        // 022 it is 0755 and with 027 it is 0750.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(fs::status(app / "MacOS").permissions(), fs::perms(0755 & ~mask)) << "implied by a file's name";
        struct stat info {};
        ::stat((app / "Info.plist").c_str(), &info);
        // makeArchive stamps every entry with mtime 1700000000, so this shows the archive's time
        // is kept rather than the time of unpacking.
        EXPECT_EQ(info.st_mtime, 1700000000) << "the archive's time";
        if (format != ArchiveFormat::zip) {
            EXPECT_TRUE(fs::equivalent(app / "Resources/same.txt", app / "Resources/version.txt"));
        }
        EXPECT_TRUE(strays().empty());
    }
}

TEST_F(SUUnarchiverTest, RefusesWhatWouldLeaveTheFolder) {
    struct Case {
        const char* label;
        std::vector<ArchiveEntry> entries;
        const char* reason;
    };
    // Each reason is a fragment expected in the error's localized description; "the same file
    // twice" must fail rather than overwrite.
    const Case cases[] = {
        {"a name with ..", {{Kind::file, "../evil", "x"}}, "leaves its folder"},
        {"a name climbing out midway", {{Kind::file, "Lumeno.app/../../evil", "x"}}, "leaves its folder"},
        {"an absolute name",
         {{Kind::file, (fs::temp_directory_path() / "corvale-evil").string(), "x"}},
         "absolute path"},
        {"a link to an absolute path", {{Kind::symlink, "evil", "/etc/passwd"}}, "leads outside"},
        {"a link climbing out", {{Kind::symlink, "a/evil", "../../evil"}}, "leads outside"},
        {"a link that climbs out through another link",
         {{Kind::symlink, "here", "."}, {Kind::symlink, "evil", "here/.."}},
         "leads outside"},
        {"writing through a link to a folder",
         {{Kind::folder, "inside"}, {Kind::symlink, "out", "inside"}, {Kind::file, "out/evil", "x"}},
         "through folders only"},
        {"a hard link to a file outside", {{Kind::hardlink, "evil", "../outside.txt"}}, "leaves its folder"},
        {"a hard link to an absolute path", {{Kind::hardlink, "evil", "/etc/passwd"}}, "absolute path"},
        {"a pipe", {{Kind::fifo, "evil"}}, "no file, folder or link"},
        {"the same file twice", {{Kind::file, "twice", "a"}, {Kind::file, "twice", "b"}}, "create the file"},
    };
    for (const auto& c : cases) {
        for (auto format : {ArchiveFormat::tarGz, ArchiveFormat::zip}) {
            // Zip carries no hard links and no pipes.
            const auto kind = c.entries.back().kind;
            if (format == ArchiveFormat::zip && (kind == Kind::hardlink || kind == Kind::fifo)) continue;
            const auto error = unpack(corvale::test::makeArchive(format, c.entries));
            ASSERT_TRUE(error) << c.label << " (" << int(format) << ")";
            EXPECT_EQ(error->domain(), sys::SUSparkleErrorDomain) << c.label;
            EXPECT_EQ(error->code(), sys::SUUnarchivingError) << c.label;
            EXPECT_NE(error->localizedDescription().find(c.reason), std::string::npos)
                << c.label << ": " << error->localizedDescription();
            EXPECT_TRUE(strays().empty()) << c.label;
        }
        // The absolute case aims at the system temp folder, outside the test home, so strays()
        // cannot see it and it is checked here after both formats.
        EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "corvale-evil"));
    }
}

TEST_F(SUUnarchiverTest, AZipIsReadThroughItsCentralDirectory) {
    // Modes and links only in the central directory, as zip tools write them.
    const std::string zip = corvale::test::makeCentralDirectoryZip({
        {"Lumeno.app/Contents/MacOS/Lumeno", "#!/bin/sh\n", 0100755},
        {"Lumeno.app/Contents/Resources/version.txt", "2\n", 0100644},
        {"Lumeno.app/Contents/Resources/current.txt", "version.txt", 0120777},
    });
    const auto error = unpack(zip);
    ASSERT_FALSE(error) << error->localizedDescription();
    const auto app = folder() / "Lumeno.app/Contents";
    EXPECT_EQ(fs::status(app / "MacOS/Lumeno").permissions(), fs::perms(0755));
    ASSERT_TRUE(fs::is_symlink(app / "Resources/current.txt"));
    EXPECT_EQ(fs::read_symlink(app / "Resources/current.txt"), "version.txt");

    std::string damaged = zip;
    // Changing the byte at offset 3 of the last central directory signature turns "PK\x01\x02"
    // into "PK\x01\x09", so that header no longer matches.
    damaged[damaged.rfind("PK\x01\x02") + 3] = '\x09';
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"bytes after its end", zip + std::string(100, 'x')},
        {"a damaged central directory", damaged},
        {"no central directory", zip.substr(0, zip.find("PK\x01\x02"))},
    };
    for (const auto& c : cases) {
        const auto refused = unpack(c.bytes);
        ASSERT_TRUE(refused) << c.label;
        EXPECT_EQ(refused->code(), sys::SUUnarchivingError) << c.label;
    }
}

TEST_F(SUUnarchiverTest, RefusesWhatIsNoArchive) {
    const std::string whole = corvale::test::makeArchive(ArchiveFormat::tarGz,
                                                         corvale::test::appEntries("com.torvane.Lumeno", "2", "2.0"));
    // "cut short" halves a valid tar.gz so the stream ends mid-archive; "empty" passes zero bytes,
    // and every case must raise SUUnarchivingError.
    for (const auto& [label, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"garbage", std::string(4096, '\x7f')},
             {"empty", ""},
             {"cut short", whole.substr(0, whole.size() / 2)},
             // Damage libarchive has no words for.
             {"a zip the fuzzer made",
              corvale::test::readFile(corvale::test::fixture("fuzz/UnarchiverFuzz/crash-damage-without-words.zip"))},
         }) {
        const auto error = unpack(bytes);
        ASSERT_TRUE(error) << label;
        EXPECT_EQ(error->code(), sys::SUUnarchivingError) << label;
    }
}

}  // namespace
