/*
 * Tests the updater's install steps on app bundles written under a temporary home. The steps are
 * making a private staging folder beside the installed bundle, validating a candidate bundle
 * against the installed one, finding the bundle an archive unpacked, exchanging the two bundles
 * and clearing leftover staging folders. SetUp writes a host bundle at version 10, and each test
 * writes its candidates into staging folders with writeApp. The test executable also serves as a
 * separate installer process: started with the job variable set, it does one swap during static
 * initialization and exits. A test can then kill an install midway and inspect the bundle left at
 * the application's path.
 */
#include "System/Updater/SUInstaller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "System/Foundation/Error.h"
#include "System/Updater/SUErrors.h"
#include "tests/System/Updater/UpdateFixtures.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"

using corvale::test::appInfo;
using corvale::test::readFile;
using corvale::test::writeApp;
using sys::SUInstaller;

namespace {

// When started as an installer (see spawnInstaller), this executable swaps "host|candidate"
// and exits before any test runs: 0 when it did.
int installIfAsked() {
    // Without the variable this is an ordinary test run, and nothing happens.
    const char* job = std::getenv("CORVALE_INSTALLER_JOB");
    if (!job) return 0;
    const std::string text = job;
    // The job text is "host|candidate", split at the first bar.
    const auto bar = text.find('|');
    try {
        SUInstaller::swap(text.substr(0, bar), text.substr(bar + 1));
    } catch (const sys::Error&) {
        // _Exit ends the process at once with this status and skips static destructors and atexit
        // handlers, so the child never reaches the test runner; the parent reads 1 as a failed
        // swap.
        std::_Exit(1);
    }
    std::_Exit(0);
}
// Initializing a namespace-scope constant runs installIfAsked before main, so a spawned installer
// swaps and exits before any test is registered to run.
const int installerExit = installIfAsked();

// Builds the SUPublicEDKey entry that tests append to appInfo's text to give a bundle a public
// key.
std::string key(const std::string& base64) { return "<key>SUPublicEDKey</key><string>" + base64 + "</string>"; }

}  // namespace
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary home from TempHome, with host_ pointing at the installed
// bundle.
class SUInstallerTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The tests later expect this bundle's Contents/Resources/version.txt to read "old".
        host_ = writeApp(home() / "Applications", appInfo("com.torvane.Lumeno", "10", "1.0"));
    }
    std::shared_ptr<sys::Bundle> host() const {
        // Builds a new Bundle from host_ on each call, so tests that reassign host_ are validated
        // against the new path.
        return sys::Bundle::at(sys::URL::fileURLWithPath(host_.string(), true));
    }

    fs::path host_;
};

TEST_F(SUInstallerTest, StagingFolderLiesBesideTheBundleForItsOwnerOnly) {
    // The folder sits beside the bundle, so bundles can be moved between the two by rename.
    const fs::path staging = SUInstaller::makeStagingFolder(host_.string());
    EXPECT_EQ(staging.parent_path(), host_.parent_path());
    EXPECT_TRUE(staging.filename().string().starts_with(".Lumeno.app.update-"));
    EXPECT_EQ(fs::status(staging).permissions(), fs::perms(0700));
    // Each call yields a fresh name, so two installs never share a folder.
    EXPECT_NE(SUInstaller::makeStagingFolder(host_.string()), staging.string());

    // A folder that takes no new entry (a plain file stands where the folder would be).
    std::ofstream(home() / "file");
    // A plain file stands where the parent folder should be, so no folder can be created under it
    // and the call must throw.
    EXPECT_THROW(SUInstaller::makeStagingFolder((home() / "file/Lumeno.app").string()), sys::Error);
}

TEST_F(SUInstallerTest, OnlyANewerVersionOfThisApplicationPasses) {
    struct Case {
        const char* label;
        std::string info;
        bool executable;
        bool passes;
    };
    const Case cases[] = {
        {"newer, same identifier", appInfo("com.torvane.Lumeno", "11", "1.1"), true, true},
        {"newer by the version order", appInfo("com.torvane.Lumeno", "10.1", "1.0.1"), true, true},
        {"another identifier", appInfo("com.example.Other", "11", "1.1"), true, false},
        {"no identifier",
         std::string(
             "<key>CFBundleVersion</key><string>11</string><key>CFBundleExecutable</key><string>Lumeno</string>"),
         true, false},
        {"the same version", appInfo("com.torvane.Lumeno", "10", "1.0"), true, false},
        {"a lower version", appInfo("com.torvane.Lumeno", "9", "0.9"), true, false},
        {"no version",
         corvale::test::bundleIdentifierEntry("com.torvane.Lumeno") +
             "<key>CFBundleExecutable</key><string>Lumeno</string>",
         true, false},
        {"a program that cannot run", appInfo("com.torvane.Lumeno", "11", "1.1"), false, false},
    };
    // Every case writes to the same staging path, so the previous candidate is removed first.
    for (const auto& c : cases) {
        fs::remove_all(home() / "staging");
        const fs::path candidate = writeApp(home() / "staging", c.info);
        // Mode 0644 drops every execute bit from the main executable, which must make validation
        // fail.
        if (!c.executable) fs::permissions(candidate / "Contents/MacOS/Lumeno", fs::perms(0644));
        if (c.passes) {
            EXPECT_NO_THROW(SUInstaller::validate(*host(), candidate.string())) << c.label;
            continue;
        }
        // A refused case must throw a sys::Error with the validation code; returning normally
        // counts as a failure.
        try {
            SUInstaller::validate(*host(), candidate.string());
            ADD_FAILURE() << c.label << ": passed";
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.code(), sys::SUValidationError) << c.label;
        }
    }
}

TEST_F(SUInstallerTest, AnUpdateOfAKeyedApplicationMustKeepAKey) {
    // Without a key in the update, no later update could be checked, so none installed.
    host_ = writeApp(home() / "Keyed", appInfo("com.torvane.Lumeno", "10", "1.0", key("S2V5")));
    struct Case {
        const char* label;
        std::string more;
        bool passes;
    };
    const Case cases[] = {
        {"the same key", key("S2V5"), true},
        {"another key (the archive's signature was checked with the old one)", key("T3RoZXI="), true},
        {"no key", "", false},
        {"an empty key", key(""), false},
    };
    for (const auto& c : cases) {
        fs::remove_all(home() / "staging");
        const fs::path candidate = writeApp(home() / "staging", appInfo("com.torvane.Lumeno", "11", "1.1", c.more));
        if (c.passes) {
            EXPECT_NO_THROW(SUInstaller::validate(*host(), candidate.string())) << c.label;
        } else {
            // Here any sys::Error counts; the code is not checked.
            EXPECT_THROW(SUInstaller::validate(*host(), candidate.string()), sys::Error) << c.label;
        }
    }
}

TEST_F(SUInstallerTest, AHugeInfoPlistIsRefusedUnread) {
    const fs::path candidate = writeApp(home() / "staging", appInfo("com.torvane.Lumeno", "11", "1.1"));
    // 300 MB that take no room: reading them would.
    fs::resize_file(candidate / "Contents/Info.plist", 300u << 20);
    try {
        SUInstaller::validate(*host(), candidate.string());
        ADD_FAILURE() << "passed";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.code(), sys::SUValidationError);
        EXPECT_NE(error.localizedDescription().find("too large"), std::string::npos) << error.localizedDescription();
    }
}

TEST_F(SUInstallerTest, StaleStagingFoldersGoAndAnOldBundleAsideComesBack) {
    const fs::path folder = host_.parent_path();
    // A folder made by the real function stands for one left by an interrupted install.
    const fs::path stale = SUInstaller::makeStagingFolder(host_.string());
    std::ofstream(stale / "half-unpacked") << "x";
    // Not ours: another application's, a name mkdtemp would not give, a link.
    for (const char* name : {".Other.app.update-abcdef", ".Lumeno.app.update-kept-long", "Lumeno.app.update-abcdef"})
        fs::create_directories(folder / name);
    fs::create_directories(home() / "elsewhere");
    fs::create_directory_symlink(home() / "elsewhere", folder / ".Lumeno.app.update-link00");

    // Only the folder created above matches all the rules, so it alone must go.
    SUInstaller::removeStaleStagingFolders(host_.string());
    EXPECT_FALSE(fs::exists(stale));
    for (const char* name : {".Other.app.update-abcdef", ".Lumeno.app.update-kept-long", "Lumeno.app.update-abcdef",
                             ".Lumeno.app.update-link00"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / name))) << name;
    // Following the link into its target would have deleted this folder's contents.
    EXPECT_TRUE(fs::exists(home() / "elsewhere"));
    EXPECT_EQ(readFile(host_ / "Contents/Resources/version.txt"), "old\n");

    // A crash between the two renames of an exchange by hand: the old bundle aside, nothing
    // in its place.
    const fs::path cut = SUInstaller::makeStagingFolder(host_.string());
    writeApp(cut, appInfo("com.torvane.Lumeno", "11", "1.1"));
    fs::rename(host_, cut / "Lumeno.app.old");
    // Cleanup must move the old bundle back to host_ before removing the folder, so the
    // application's path is never left empty.
    SUInstaller::removeStaleStagingFolders(host_.string());
    EXPECT_EQ(readFile(host_ / "Contents/Resources/version.txt"), "old\n");
    EXPECT_FALSE(fs::exists(cut));
}

TEST_F(SUInstallerTest, WithoutAtomicExchangeAKilledInstallStillLeavesAWholeBundle) {
    struct Case {
        const char* label;
        bool killed;
    };
    const Case cases[] = {
        {"the application runs on", false},
        {"the application killed between the two renames", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The previous iteration replaced the host, so a version-10 bundle is rebuilt each time.
        fs::remove_all(host_);
        host_ = writeApp(home() / "Applications", appInfo("com.torvane.Lumeno", "10", "1.0"));
        const fs::path staging = SUInstaller::makeStagingFolder(host_.string());
        const fs::path candidate = writeApp(staging, appInfo("com.torvane.Lumeno", "11", "1.1"));
        std::ofstream(candidate / "Contents/Resources/version.txt") << "new\n";

        // The environment is restored when each iteration ends, so the preload and kill settings
        // do not leak into the next case.
        corvale::test::ScopedEnvironment environment;
        // The child loads the rename shim, which the kill variable below arms to end the process
        // when a rename targets host_.
        environment.set("LD_PRELOAD", CORVALE_RENAME_SHIM);
        // An empty optional leaves the kill variable out, so that case runs the swap to its end.
        environment.set("CORVALE_TEST_KILL_BEFORE_RENAME_TO", c.killed ? std::optional(host_.string()) : std::nullopt);
        const pid_t installer = corvale::test::spawnSelf("installer", "CORVALE_INSTALLER_JOB",
                                                         host_.string() + "|" + candidate.string());
        ASSERT_GT(installer, 0);
        // A clean exit is expected only when nothing was killed.
        EXPECT_EQ(corvale::test::waitForExit(installer, std::chrono::seconds(20)), !c.killed);

        // The new bundle, whole, at the application's path; the old one aside.
        ASSERT_TRUE(corvale::test::eventually([&] { return fs::exists(host_ / "Contents/Resources/version.txt"); }));
        EXPECT_EQ(readFile(host_ / "Contents/Resources/version.txt"), "new\n");
        EXPECT_TRUE(fs::exists(host_ / "Contents/MacOS/Lumeno"));
        // Cleanup after the install must remove the staging folder and leave the new bundle in
        // place.
        SUInstaller::removeStaleStagingFolders(host_.string());
        EXPECT_FALSE(fs::exists(staging));
        EXPECT_EQ(readFile(host_ / "Contents/Resources/version.txt"), "new\n");
    }
}

TEST_F(SUInstallerTest, FindsTheBundleTheArchiveBrought) {
    const fs::path staging = SUInstaller::makeStagingFolder(host_.string());
    // An empty staging folder holds no bundle, so this throws.
    EXPECT_THROW(SUInstaller::findBundle(staging.string(), host_.string()), sys::Error);
    fs::create_directories(staging / "Renamed.app");
    // A single bundle is taken whatever its name.
    EXPECT_EQ(SUInstaller::findBundle(staging.string(), host_.string()), (staging / "Renamed.app").string());
    fs::create_directories(staging / "Second.app");
    // Two bundles, neither named like the host, leave no way to choose.
    EXPECT_THROW(SUInstaller::findBundle(staging.string(), host_.string()), sys::Error) << "which one?";
    fs::create_directories(staging / "Lumeno.app");
    // A bundle with the host's own name wins over the others.
    EXPECT_EQ(SUInstaller::findBundle(staging.string(), host_.string()), (staging / "Lumeno.app").string());
}

TEST_F(SUInstallerTest, SwapExchangesTheTwoBundlesWhole) {
    const fs::path staging = SUInstaller::makeStagingFolder(host_.string());
    const fs::path candidate = writeApp(staging, appInfo("com.torvane.Lumeno", "11", "1.1"));
    std::ofstream(candidate / "Contents/Resources/version.txt") << "new\n";
    struct stat before {};
    ::stat(host_.c_str(), &before);

    // Afterwards each path holds the other's bundle: the new one at host_ and the old one at the
    // candidate's path.
    SUInstaller::swap(host_.string(), candidate.string());
    EXPECT_EQ(readFile(host_ / "Contents/Resources/version.txt"), "new\n");
    EXPECT_EQ(readFile(candidate / "Contents/Resources/version.txt"), "old\n");
    struct stat after {};
    ::stat(candidate.c_str(), &after);
    // An equal inode shows the old bundle's folder was renamed, not copied.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the old bundle moved whole, not copied";

    // A missing candidate must throw and leave the installed bundle untouched.
    EXPECT_THROW(SUInstaller::swap(host_.string(), (staging / "missing.app").string()), sys::Error);
    EXPECT_EQ(readFile(host_ / "Contents/Resources/version.txt"), "new\n");
}

}  // namespace
