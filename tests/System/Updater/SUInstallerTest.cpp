#include "System/Updater/SUInstaller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "System/Foundation/Error.h"
#include "System/Updater/SUErrors.h"
#include "tests/System/Updater/UpdateFixtures.h"
#include "tests/support/TempHome.h"

using corvale::test::appInfo;
using corvale::test::readFile;
using corvale::test::writeApp;
using sys::SUInstaller;
namespace fs = std::filesystem;

namespace {

class SUInstallerTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        host_ = writeApp(home() / "Applications", appInfo("com.torvane.Lumeno", "10", "1.0"));
    }
    std::shared_ptr<sys::Bundle> host() const {
        return sys::Bundle::at(sys::URL::fileURLWithPath(host_.string(), true));
    }

    fs::path host_;
};

TEST_F(SUInstallerTest, StagingFolderLiesBesideTheBundleForItsOwnerOnly) {
    const fs::path staging = SUInstaller::makeStagingFolder(host_.string());
    EXPECT_EQ(staging.parent_path(), host_.parent_path());
    EXPECT_TRUE(staging.filename().string().starts_with(".Lumeno.app.update-"));
    EXPECT_EQ(fs::status(staging).permissions(), fs::perms(0700));
    EXPECT_NE(SUInstaller::makeStagingFolder(host_.string()), staging.string());

    // A folder that takes no new entry (a plain file stands where the folder would be).
    std::ofstream(home() / "file");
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
    for (const auto& c : cases) {
        fs::remove_all(home() / "staging");
        const fs::path candidate = writeApp(home() / "staging", c.info);
        if (!c.executable) fs::permissions(candidate / "Contents/MacOS/Lumeno", fs::perms(0644));
        if (c.passes) {
            EXPECT_NO_THROW(SUInstaller::validate(*host(), candidate.string())) << c.label;
            continue;
        }
        try {
            SUInstaller::validate(*host(), candidate.string());
            ADD_FAILURE() << c.label << ": passed";
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.code(), sys::SUValidationError) << c.label;
        }
    }
}

TEST_F(SUInstallerTest, FindsTheBundleTheArchiveBrought) {
    const fs::path staging = SUInstaller::makeStagingFolder(host_.string());
    EXPECT_THROW(SUInstaller::findBundle(staging.string(), host_.string()), sys::Error);
    fs::create_directories(staging / "Renamed.app");
    EXPECT_EQ(SUInstaller::findBundle(staging.string(), host_.string()), (staging / "Renamed.app").string());
    fs::create_directories(staging / "Second.app");
    EXPECT_THROW(SUInstaller::findBundle(staging.string(), host_.string()), sys::Error) << "which one?";
    fs::create_directories(staging / "Lumeno.app");
    EXPECT_EQ(SUInstaller::findBundle(staging.string(), host_.string()), (staging / "Lumeno.app").string());
}

TEST_F(SUInstallerTest, SwapExchangesTheTwoBundlesWhole) {
    const fs::path staging = SUInstaller::makeStagingFolder(host_.string());
    const fs::path candidate = writeApp(staging, appInfo("com.torvane.Lumeno", "11", "1.1"));
    std::ofstream(candidate / "Contents/Resources/version.txt") << "new\n";
    struct stat before {};
    ::stat(host_.c_str(), &before);

    SUInstaller::swap(host_.string(), candidate.string());
    EXPECT_EQ(readFile(host_ / "Contents/Resources/version.txt"), "new\n");
    EXPECT_EQ(readFile(candidate / "Contents/Resources/version.txt"), "old\n");
    struct stat after {};
    ::stat(candidate.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the old bundle moved whole, not copied";

    EXPECT_THROW(SUInstaller::swap(host_.string(), (staging / "missing.app").string()), sys::Error);
    EXPECT_EQ(readFile(host_ / "Contents/Resources/version.txt"), "new\n");
}

}  // namespace
