/*
 * Tests CorvaleApp's launch bookkeeping, bundle facts, environment and defaults flags, sandbox
 * folders and outgoing links, all against a fresh home. Each test writes a machine-id file and a
 * main bundle. relaunch() acts like a new process: it flushes the standard defaults to disk, drops
 * the in-memory defaults and resets CorvaleApp, so values survive only through the stored file.
 * landedCorvale registers the product, counts the launch in the `corvale_startup` default and sets
 * the release channel. The startup snapshot used for the first-launch flag is taken at its first
 * read in each process. CorvaleAppLinks points every link host at loopback and records the URLs
 * that are opened.
 */
#include "CorvaleKit/foundation/CorvaleApp.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "CorvaleKit/foundation/KitDefaults.h"
#include "System/AppKit/NSWorkspace.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/HardwareUUID.h"
#include "System/Foundation/Locale.h"
#include "System/Foundation/PropertyList.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"

namespace {

namespace fs = std::filesystem;
using corvale::CorvaleApp;
using corvale::MyAppsId;
using corvale::ReleaseChannel;

// The launch test expects machineUUID() to be kMachineUUID while this file is in place.
constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef\n";
constexpr const char* kMachineUUID = "01234567-89AB-CDEF-0123-456789ABCDEF";

// An application bundle in a fresh home, with the Info.plist entries a test gives.
class CorvaleAppTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Points the hardware id lookup at a file inside the temp home, so the machine UUID is the
        // one the test wrote.
        sys::HardwareUUID::overrideMachineIdPathForTesting(writeFile("machine-id", kMachineId).string());
        useBundle("<key>CFBundleIdentifier</key><string>com.example.corvale</string>"
                  "<key>CFBundleShortVersionString</key><string>2.4.1</string>"
                  "<key>CFBundleVersion</key><string>12</string>"
                  "<key>CFBundleDisplayName</key><string>Corvale Test</string>");
    }
    void TearDown() override {
        // Clears the override and the defaults singleton, so later tests see neither.
        sys::HardwareUUID::overrideMachineIdPathForTesting(std::nullopt);
        sys::UserDefaults::resetStandardUserDefaults();
        CorvaleApp::resetForTesting();
        TempHome::TearDown();
    }

    // Starts as a new launch of an application whose Info.plist holds `entries`.
    void useBundle(const std::string& entries) {
        // Each bundle gets a new path (App1.app, App2.app and so on); relaunch then drops what the
        // old bundle left cached.
        corvale::test::useMainBundle(home() / ("App" + std::to_string(++bundles_) + ".app"), entries);
        relaunch();
    }
    // What a new process sees: the stored defaults, nothing of this one's memory.
    static void relaunch() {
        // Synchronizing first keeps values set in this "process" from being lost when the standard
        // defaults are dropped.
        sys::UserDefaults::standard().synchronize();
        sys::UserDefaults::resetStandardUserDefaults();
        CorvaleApp::resetForTesting();
    }
    fs::path container() const {
        // The container path depends on the identifier com.example.corvale set in SetUp.
        return home() / ".local/share/Containers/com.example.corvale/Data";
    }

    corvale::test::ScopedEnvironment env;
    int bundles_ = 0;
};

TEST_F(CorvaleAppTest, launchRegistrationCountsLaunchesAcrossProcesses) {
    // Before landedCorvale, the store app id reads 0.
    EXPECT_EQ(CorvaleApp::getAppstoreAppId(), 0);
    CorvaleApp::landedCorvale(MyAppsId::lumeno, ReleaseChannel::appstore);
    EXPECT_EQ(CorvaleApp::getAppstoreAppId(), MyAppsId(MyAppsId::lumeno).rawValue());
    // First registration: the counter becomes 1 and the snapshot read now is also 1, so this
    // counts as a first start.
    EXPECT_EQ(CorvaleApp::getCorvaleAppStartCount(), 1);
    EXPECT_EQ(CorvaleApp::startupTimesInDefaults(), 1);
    EXPECT_TRUE(CorvaleApp::isFirstTimeStartInDefaults());
    EXPECT_EQ(CorvaleApp::machineUUID(), kMachineUUID);
    EXPECT_EQ(CorvaleApp::releaseChannel(), ReleaseChannel::appstore);

    // After relaunch the counter read from disk is 1 and becomes 2; the release channel follows
    // the latest landedCorvale.
    relaunch();
    CorvaleApp::landedCorvale(MyAppsId::lumeno, ReleaseChannel::gumroad);
    EXPECT_EQ(CorvaleApp::getCorvaleAppStartCount(), 2);
    EXPECT_FALSE(CorvaleApp::isFirstTimeStartInDefaults());
    EXPECT_EQ(CorvaleApp::releaseChannel(), ReleaseChannel::gumroad);

    // The counter is in the domain's file, under its key name.
    ASSERT_TRUE(sys::UserDefaults::standard().synchronize());
    // Reads the defaults file directly to show the counter is stored under the key corvale_startup
    // as the integer 2.
    const auto stored = sys::PropertyList::contentsOf(sys::UserDefaults::standard().fileURL());
    ASSERT_TRUE(stored.find("corvale_startup"));
    EXPECT_EQ(*stored.find("corvale_startup"), sys::PropertyList(2));
}

TEST_F(CorvaleAppTest, theStartupSnapshotIsTakenAtItsFirstRead) {
    // The snapshot is read before landedCorvale increments the counter, so it stays 0 for this
    // process while the counter becomes 1, and 0 does not count as a first start.
    EXPECT_EQ(CorvaleApp::startupTimesInDefaults(), 0);
    CorvaleApp::landedCorvale(MyAppsId::lumeno, ReleaseChannel::appstore);
    EXPECT_EQ(CorvaleApp::startupTimesInDefaults(), 0);
    EXPECT_FALSE(CorvaleApp::isFirstTimeStartInDefaults());
    EXPECT_EQ(CorvaleApp::getCorvaleAppStartCount(), 1);
}

TEST_F(CorvaleAppTest, developmentMachinesAndTestersAreRecognised) {
    CorvaleApp::landedCorvale(MyAppsId::lumeno, ReleaseChannel::appstore);
    EXPECT_FALSE(CorvaleApp::isDevDevices());  // the built-in list is empty
    EXPECT_FALSE(CorvaleApp::isDevDevicesOrDevTester());

    // Once the list contains this machine's UUID, isDevDevices turns true.
    CorvaleApp::setDevDeviceIds({"FFFFFFFF-0000-0000-0000-000000000000", kMachineUUID});
    CorvaleApp::landedCorvale(MyAppsId::lumeno, ReleaseChannel::appstore);
    EXPECT_TRUE(CorvaleApp::isDevDevices());

    relaunch();
    // With no machine-id file the UUID reads "Nil", which matches no entry even though the list
    // holds kMachineUUID.
    sys::HardwareUUID::overrideMachineIdPathForTesting((home() / "no-machine-id").string());
    CorvaleApp::setDevDeviceIds({kMachineUUID});
    CorvaleApp::landedCorvale(MyAppsId::lumeno, ReleaseChannel::appstore);
    EXPECT_EQ(CorvaleApp::machineUUID(), "Nil");
    EXPECT_FALSE(CorvaleApp::isDevDevices());
    // The dev tester default alone turns isDevDevicesOrDevTester true.
    corvale::KitDefaults::sys_dev_tester().set(true);
    EXPECT_TRUE(CorvaleApp::isDevDevicesOrDevTester());
}

TEST_F(CorvaleAppTest, bundleFactsComeFromTheInfoDictionary) {
    EXPECT_EQ(CorvaleApp::version(), "2.4.1");
    EXPECT_EQ(CorvaleApp::buildNo(), 12);
    EXPECT_EQ(CorvaleApp::bundleID(), "com.example.corvale");
    EXPECT_EQ(CorvaleApp::appDisplayName(), "Corvale Test");
    // setVersion replaces the bundle's version for later reads.
    CorvaleApp::setVersion("9.9");
    EXPECT_EQ(CorvaleApp::version(), "9.9");

    struct Case {
        const char* entry;
        std::int64_t buildNo;
    };
    // A whole-text integer with at most one leading sign parses. '+-1', a decimal, a leading
    // space, empty text, a value too large for 64 bits, a non-string entry and a missing entry all
    // give 0.
    const Case cases[] = {
        {"<string>+7</string>", 7},
        {"<string>-3</string>", -3},
        {"<string>1.2</string>", 0},
        {"<string></string>", 0},
        {"<string> 5</string>", 0},
        {"<string>+-1</string>", 0},
        {"<string>99999999999999999999</string>", 0},
        {"<integer>12</integer>", 0},  // not text
        {nullptr, 0},                  // missing
    };
    for (const auto& c : cases) {
        useBundle("<key>CFBundleIdentifier</key><string>com.example.corvale</string>" +
                  (c.entry ? "<key>CFBundleVersion</key>" + std::string(c.entry) : std::string()));
        EXPECT_EQ(CorvaleApp::buildNo(), c.buildNo) << (c.entry ? c.entry : "missing");
        // These bundles have no version or display name, so both read as empty text.
        EXPECT_EQ(CorvaleApp::version(), "");
        EXPECT_EQ(CorvaleApp::appDisplayName(), "");
    }
}

TEST_F(CorvaleAppTest, aBundleWithoutIdentifierStopsAtTheFirstReadOfIt) {
    // The threadsafe style runs the death statement in a freshly started copy of the test binary
    // rather than a plain fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    useBundle("<key>CFBundleVersion</key><string>3</string>");
    // Reading the build number still works; reading bundleID stops the process with the quoted
    // message.
    EXPECT_EQ(CorvaleApp::buildNo(), 3);
    EXPECT_DEATH(CorvaleApp::bundleID(), "the main bundle has no bundle identifier");
}

TEST_F(CorvaleAppTest, environmentAndDefaultsFlags) {
    struct Case {
        std::optional<std::string> value;
        bool expected;
    };
    // Of these values, just "1" turns preview mode on; "true", "0" and unset give false.
    for (const auto& c : {Case{"1", true}, Case{"true", false}, Case{"0", false}, Case{std::nullopt, false}}) {
        env.set("XCODE_RUNNING_FOR_PREVIEWS", c.value);
        EXPECT_EQ(CorvaleApp::isXCodePreviewMode(), c.expected) << c.value.value_or("unset");
    }

    auto& defaults = sys::UserDefaults::standard();
    // Dark mode follows the AppleInterfaceStyle string in the standard defaults: "Dark" gives
    // true, and "Light" or no entry gives false.
    EXPECT_FALSE(CorvaleApp::isSystemDarkMode());
    defaults.setString("Dark", "AppleInterfaceStyle");
    EXPECT_TRUE(CorvaleApp::isSystemDarkMode());
    defaults.setString("Light", "AppleInterfaceStyle");
    EXPECT_FALSE(CorvaleApp::isSystemDarkMode());

    for (const auto& [lang, code] : {std::pair{"de_DE.UTF-8", "de"}, std::pair{"C", "en"}}) {
        // LC_ALL is cleared so LANG decides the locale, and resetCurrent drops the cached locale
        // so it is built again; "C" falls back to "en".
        env.set("LC_ALL", std::nullopt);
        env.set("LANG", lang);
        sys::Locale::resetCurrent();
        EXPECT_EQ(CorvaleApp::getAppCurrentLang(), code) << lang;
        EXPECT_EQ(CorvaleApp::getLanguageCode(), code) << lang;
    }
    // Drops the locale cached from the last LANG value.
    sys::Locale::resetCurrent();
}

TEST_F(CorvaleAppTest, sandboxFoldersLieInTheContainer) {
    const auto data = container();
    EXPECT_EQ(CorvaleApp::getAppDocumentPath().path(), (data / "Documents").string());
    EXPECT_EQ(CorvaleApp::getAppSanboxLogsPath().path(), (data / "logs").string());
    EXPECT_FALSE(fs::exists(data / "logs"));  // the log manager creates it
    // A named subfolder is not created on access either.
    EXPECT_EQ(CorvaleApp::getAppSanboxSubFolder("cache").path(), (data / "cache").string());
    EXPECT_FALSE(fs::exists(data / "cache"));

    // These five folders exist once their getter returns, unlike logs and plain subfolders.
    const std::pair<sys::URL (*)(), const char*> named[] = {
        {CorvaleApp::getAppSanboxProjectsPath, "projects"},
        {CorvaleApp::getAppSanboxTaskPath, "tasks"},
        {CorvaleApp::getAppSanboxAssetFilesPath, "assetFiles"},
        {CorvaleApp::getAppSanboxExportFilesPath, "export"},
        {CorvaleApp::getAppSanboxBackupFilesPath, "backup"},
    };
    for (const auto& [folder, name] : named) {
        EXPECT_EQ(folder().path(), (data / name).string());
        EXPECT_TRUE(fs::is_directory(data / name)) << name;
    }

    // A nested document subfolder is created along with its missing parents.
    EXPECT_EQ(CorvaleApp::getAppDocumentSubFolderPath("exports/2024").path(),
              (data / "Documents/exports/2024").string());
    EXPECT_TRUE(fs::is_directory(data / "Documents/exports/2024"));
    EXPECT_EQ(CorvaleApp::getSandboxAssetFileUrl("intro", "gif").path(),
              (data / "assetFiles/intro.gif").string());
}

TEST_F(CorvaleAppTest, aFolderThatCannotBeMadeStillGivesItsURL) {
    const auto data = container();
    fs::create_directories(data / "Documents");
    // Plain files sit where the "taken" and export folders are wanted. The URLs still come back
    // and the files stay in place. stderr is captured and discarded, so whatever creation reports
    // there stays out of the output.
    writeFile((data / "Documents/taken").lexically_relative(home()).string(), "a file");
    writeFile((data / "export").lexically_relative(home()).string(), "a file");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CorvaleApp::getAppDocumentSubFolderPath("taken").path(), (data / "Documents/taken").string());
    EXPECT_EQ(CorvaleApp::getAppSanboxExportFilesPath().path(), (data / "export").string());
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_regular_file(data / "Documents/taken"));
    EXPECT_TRUE(fs::is_regular_file(data / "export"));
}

TEST_F(CorvaleAppTest, aBundleResourceIsCopiedToTheAssetsOnce) {
    // bundles_ still holds the number SetUp used, so this is the current main bundle.
    const auto bundle = home() / ("App" + std::to_string(bundles_) + ".app");
    writeFile((bundle / "Contents/Resources/intro.gif").lexically_relative(home()).string(), "GIF89a");
    relaunch();

    ::testing::internal::CaptureStdout();
    CorvaleApp::copyBundleFileToSandboxAssetFilesFolder("intro", "gif");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fs::exists(container() / "assetFiles/intro.gif"));

    ::testing::internal::CaptureStdout();
    CorvaleApp::copyBundleFileToSandboxAssetFilesFolder("intro", "gif");
    // The second copy finds the asset present and only prints a notice.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Asset files already exist\n");

    ::testing::internal::CaptureStdout();
    CorvaleApp::copyBundleFileToSandboxAssetFilesFolder("missing", "png");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Source File not found missing.png\n");
    EXPECT_FALSE(fs::exists(container() / "assetFiles/missing.png"));
}

class CorvaleAppLinks : public CorvaleAppTest {
protected:
    // Store, developer, search and mail hosts point at loopback, so the expected URLs are fixed by
    // the test.
    void SetUp() override {
        CorvaleAppTest::SetUp();
        platform = std::make_unique<corvale::test::RecordingPlatform>();
        recorder = platform->recorder();
        CorvaleApp::setStoreWebHost("127.0.0.1:8443");
        CorvaleApp::setDeveloperPageURL("http://127.0.0.1:8080/developer");
        CorvaleApp::setWebSearchHomeURL("http://127.0.0.1:8080/search");
        CorvaleApp::setSupportMailAddress("help@127.0.0.1");
    }

    std::vector<std::string> opened() const {
        std::vector<std::string> texts;
        for (const auto& url : recorder->openedURLs()) texts.push_back(url.absoluteString());
        return texts;
    }

    void TearDown() override {
        platform.reset();
        CorvaleAppTest::TearDown();
    }

    std::unique_ptr<corvale::test::RecordingPlatform> platform;
    std::shared_ptr<sys::WorkspaceRecorder> recorder;
};

TEST_F(CorvaleAppLinks, storePagesEndInTheProductsIdentifier) {
    EXPECT_EQ(CorvaleApp::getAppStoreURL(MyAppsId::lumeno)->absoluteString(),
              "https://127.0.0.1:8443/app/id6472015384");
    EXPECT_EQ(CorvaleApp::getAppStoreURL(MyAppsId::unset)->absoluteString(),
              "https://127.0.0.1:8443/app/id0");

    // A host with a space cannot form a URL, so the result is nullopt and "Invalid URL" is
    // printed.
    CorvaleApp::setStoreWebHost("bad host");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(CorvaleApp::getAppStoreURL(MyAppsId::lumeno), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Invalid URL\n");
}

TEST_F(CorvaleAppLinks, makerLinksGoToTheWorkspace) {
    CorvaleApp::openMoreOfMyAppsJumpAppStore();
    CorvaleApp::openAppIssueWebSite(MyAppsId::quillet);
    CorvaleApp::openAppIssueWebSite(MyAppsId::unset);
    CorvaleApp::mailSupport(MyAppsId::lumeno);
    CorvaleApp::mailSupport(MyAppsId::unset);
    // Opened in call order: the developer page, quillet's issue link, the search page for unset,
    // and the same mailto for both products.
    EXPECT_EQ(opened(), (std::vector<std::string>{
                            "http://127.0.0.1:8080/developer",
                            corvale::MyAppsIssue(corvale::MyAppsIssue::quillet).rawValue(),
                            "http://127.0.0.1:8080/search",
                            "mailto:help@127.0.0.1",
                            "mailto:help@127.0.0.1",
                        }));
}

}  // namespace
