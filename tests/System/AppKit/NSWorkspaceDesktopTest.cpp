/*
 * Exercises the workspace's desktop side against a recording platform: settings addresses, showing
 * items in a file manager or opening their folders instead, finding applications through desktop
 * entries and bundles, launching them, and picking icons from an icon theme or a bundle. Each test
 * runs in a temporary home whose sys folder is named by XDG_DATA_DIRS, and it writes there the
 * entries and icons it expects to be found. The fixture installs a fresh RecordingPlatform for
 * every test. Assertions read what its workspace recorder and services recorder captured. One test
 * instead relaunches a real bundle program, to see its arguments arrive untouched.
 */
#include "System/AppKit/NSWorkspace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "System/AppKit/HeadlessIntegration.h"
#include "System/AppKit/NSImage.h"
#include "System/Foundation/Data.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"
#include "tests/support/WrittenLines.h"

namespace {

namespace fs = std::filesystem;
using sys::NSWorkspace;
using sys::URL;

// The workspace's desktop side, recorded: settings pages, the file manager, installed
// applications (in a data folder of the test's own) and their icons.
class NSWorkspaceDesktopTest : public corvale::test::TempHome {
protected:
    // XDG_DATA_DIRS is set before the platform is made, so the lookups it serves see the sys
    // folder where installViewer and the icon test write their files.
    void SetUp() override {
        TempHome::SetUp();
        env.set("XDG_DATA_DIRS", (home() / "sys").string());
        platform = std::make_unique<corvale::test::RecordingPlatform>();
    }
    // The platform goes first, then the main bundle is pointed back at the folder of the running
    // test executable. Tests that call useMainBundle leave it naming a bundle inside the temporary
    // home, which is removed afterwards.
    void TearDown() override {
        platform.reset();
        sys::Bundle::overrideMainBundleForTesting(
            URL::fileURLWithPath(fs::read_symlink("/proc/self/exe").parent_path().string(), true));
        TempHome::TearDown();
    }

    // Writes an entry whose file name gives the identifier org.example.Viewer, with icon name
    // viewer. The %U field code in its Exec line is dropped when it is launched, leaving
    // "/usr/bin/viewer" and "--new" (see openingAnApplicationStartsItsCommand).
    fs::path installViewer() {
        return writeFile("sys/applications/org.example.Viewer.desktop",
                         "[Desktop Entry]\nType=Application\nName=Viewer\nIcon=viewer\n"
                         "Exec=/usr/bin/viewer --new %U\n");
    }
    std::shared_ptr<sys::WorkspaceRecorder> recorder() const { return platform->recorder(); }
    std::shared_ptr<sys::ServicesRecorder> services() const { return platform->services(); }

    corvale::test::ScopedEnvironment env;
    std::unique_ptr<corvale::test::RecordingPlatform> platform;
};

// A settings address goes to the services recorder and nothing reaches the URL opener; any other
// URL goes to the opener. Counts are compared before and after each open, so each case must add
// exactly one record to one side. The scheme matches in any letter case, and a prefPane path
// matches with or without a trailing slash. The scheme text inside an https path does not match,
// and neither does a name that merely contains .prefPane.
TEST_F(NSWorkspaceDesktopTest, settingsAddressesGoToTheSettingsHandler) {
    struct Case {
        const char* text;
        bool settings;
    };
    const Case cases[] = {
        {"x-apple.systempreferences:com.apple.preferences.extensions", true},
        {"x-apple.systempreferences:com.apple.LoginItems-Settings.extension?ExtensionItems", true},
        {"X-Apple.SystemPreferences:com.apple.preference.security?Privacy_AllFiles", true},
        {"file:///System/Library/PreferencePanes/Extensions.prefPane", true},
        {"file:///System/Library/PreferencePanes/Extensions.prefPane/", true},
        {"https://example.com/x-apple.systempreferences:", false},
        {"file:///tmp/notes.prefPane.txt", false},
    };
    for (const auto& c : cases) {
        const auto url = URL::string(c.text);
        ASSERT_TRUE(url) << c.text;
        // The opener's record is cleared per case, while the settings list is measured as a
        // difference, because it is never cleared here.
        recorder()->clear();
        const auto before = services()->settingsAddresses().size();
        const bool opened = NSWorkspace::shared().open(*url);
        EXPECT_EQ(services()->settingsAddresses().size() - before, c.settings ? 1u : 0u) << c.text;
        EXPECT_EQ(recorder()->openedURLs().size(), c.settings ? 0u : 1u) << c.text;
        // The services recorder reports no page by default, so a settings address returns false
        // while any other URL returns the opener's true.
        EXPECT_EQ(opened, !c.settings) << c.text << ": no page exists yet, which is a failure";
    }
    // Once the settings handler says a page exists, the same address opens successfully.
    services()->setSettingsAnswer(true);
    EXPECT_TRUE(NSWorkspace::shared().open(*URL::string(cases[0].text)));
}

// With the headless integration in place of the recording one, the address fails and exactly one
// line naming it goes to standard error. The whole captured output is compared, so a second
// message would fail the test.
TEST_F(NSWorkspaceDesktopTest, withoutAPageTheSettingsHandlerSaysSoOnce) {
    sys::PlatformIntegration::install(std::make_shared<sys::HeadlessIntegration>());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(NSWorkspace::shared().open(*URL::string("x-apple.systempreferences:com.apple.preferences.extensions")));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "settings: no settings page for x-apple.systempreferences:com.apple.preferences.extensions\n");
}

TEST_F(NSWorkspaceDesktopTest, itemsAreShownInTheFileManagerOrTheirFoldersOpened) {
    const auto photo = writeFile("Pictures/Été 2024/a photo.png", "x");
    const auto other = writeFile("Pictures/Été 2024/b.png", "x");
    const auto elsewhere = writeFile("Documents/c.txt", "x");
    const URL items[] = {URL::fileURLWithPath(photo.string()), URL::fileURLWithPath(other.string()),
                         URL::fileURLWithPath(elsewhere.string())};

    ::testing::internal::CaptureStderr();
    // Only the existing file is shown. The missing one is left out and named on standard error,
    // and the web URL is dropped. The file manager accepted, so the opener gets nothing.
    NSWorkspace::shared().activateFileViewerSelectingURLs(
        {items[0], URL::fileURLWithPath((home() / "gone.png").string()), *URL::string("https://example.com/x")});
    const auto log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(services()->shownItems(), std::vector<std::vector<URL>>{{items[0]}});
    EXPECT_NE(log.find("gone.png"), std::string::npos) << log;
    EXPECT_TRUE(recorder()->openedURLs().empty());

    // No file manager: each folder holding an item is opened, once.
    services()->setFileViewerAnswer(false);
    // With the file manager refusing, the two pictures share one folder and it is opened once,
    // before Documents. Folders keep the order in which their items first appear, each as a
    // directory URL.
    NSWorkspace::shared().activateFileViewerSelectingURLs(std::vector<URL>(std::begin(items), std::end(items)));
    EXPECT_EQ(recorder()->openedURLs(),
              (std::vector<URL>{URL::fileURLWithPath((home() / "Pictures/Été 2024").string(), true),
                                URL::fileURLWithPath((home() / "Documents").string(), true)}));

    // Nothing that exists: nothing is asked at all.
    recorder()->clear();
    ::testing::internal::CaptureStderr();
    // A missing path and an empty list each make no request. shownItems still holds just the two
    // earlier calls, the refused one included, and nothing was opened.
    NSWorkspace::shared().activateFileViewerSelectingURLs({URL::fileURLWithPath("/nonexistent/x")});
    NSWorkspace::shared().activateFileViewerSelectingURLs({});
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(services()->shownItems().size(), 2u);
    EXPECT_TRUE(recorder()->openedURLs().empty());
}

// A non-empty path is shown as an item and the root is ignored; otherwise the root must be an
// existing folder. When the file manager refuses, the item's folder, or the root itself, goes to
// the opener and the call still returns true. A missing path, a file given as root, or an escaped
// name all return false and record nothing.
TEST_F(NSWorkspaceDesktopTest, selectFileShowsAnItemOrAFolder) {
    const auto file = writeFile("Documents/report 1.txt", "x");
    const auto folder = home() / "Documents";
    const auto fileURL = URL::fileURLWithPath(file.string());
    const auto folderURL = URL::fileURLWithPath(folder.string(), true);
    struct Case {
        const char* label;
        std::optional<std::string> path;
        std::string root;
        bool viewerTakes;
        bool result;
        std::vector<URL> items, folders, opened;
    };
    const Case cases[] = {
        {"an item", file.string(), "", true, true, {fileURL}, {}, {}},
        {"an item, root ignored", file.string(), "/", true, true, {fileURL}, {}, {}},
        {"an item, no file manager", file.string(), "", false, true, {fileURL}, {}, {folderURL}},
        {"a folder", std::nullopt, folder.string(), true, true, {}, {folderURL}, {}},
        {"a folder from an empty path", "", folder.string(), true, true, {}, {folderURL}, {}},
        {"a folder, no file manager", std::nullopt, folder.string(), false, true, {}, {folderURL}, {folderURL}},
        {"a missing item", (folder / "gone").string(), "", true, false, {}, {}, {}},
        {"a missing folder", std::nullopt, (folder / "gone").string(), true, false, {}, {}, {}},
        {"a file as the root", std::nullopt, file.string(), true, false, {}, {}, {}},
        // What a percent-escaped path names does not exist: nothing to show.
        {"an escaped path", std::nullopt, (home() / "My%20Folder").string(), true, false, {}, {}, {}},
    };
    // Only the unescaped folder exists, so the escaped case shows the root text is not
    // percent-decoded before the existence check.
    fs::create_directories(home() / "My Folder");
    for (const auto& c : cases) {
        // A platform per case, built inside the loop, keeps earlier cases' recordings out of the
        // comparisons against element zero.
        corvale::test::RecordingPlatform fresh;
        fresh.services()->setFileViewerAnswer(c.viewerTakes);
        EXPECT_EQ(NSWorkspace::shared().selectFile(c.path, c.root), c.result) << c.label;
        const auto shown = fresh.services()->shownItems();
        const auto folders = fresh.services()->shownFolders();
        EXPECT_EQ(shown.empty() ? std::vector<URL>() : shown[0], c.items) << c.label;
        EXPECT_EQ(folders.empty() ? std::vector<URL>() : folders[0], c.folders) << c.label;
        EXPECT_EQ(fresh.recorder()->openedURLs(), c.opened) << c.label;
    }
}

// The main bundle is found from the identifier com.example.lumeno although it declares
// com.example.Lumeno, and it comes back as a directory URL. An entry comes back as a non-directory
// file URL. fullPathForApplication finds the entry from the lower-case text viewer. Unknown
// identifiers, an empty one and unknown names give empty results.
TEST_F(NSWorkspaceDesktopTest, applicationsAreFoundByIdentifierAndName) {
    const auto entry = installViewer();
    const auto app = home() / "Apps/Lumeno.app";
    corvale::test::useMainBundle(app, corvale::test::bundleIdentifierEntry("com.example.Lumeno"));
    writeFile("Apps/Lumeno.app/Contents/MacOS/Lumeno", "#!/bin/sh\n");

    auto& workspace = NSWorkspace::shared();
    EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("org.example.Viewer"),
              URL::fileURLWithPath(entry.string(), false));
    EXPECT_EQ(workspace.absolutePathForApplicationWithBundleIdentifier("org.example.Viewer"), entry.string());
    EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("com.example.lumeno"), URL::fileURLWithPath(app.string(), true));
    EXPECT_EQ(workspace.fullPathForApplication("viewer"), entry.string());
    EXPECT_FALSE(workspace.urlForApplicationWithBundleIdentifier("org.example.Absent"));
    EXPECT_FALSE(workspace.urlForApplicationWithBundleIdentifier(""));
    EXPECT_FALSE(workspace.fullPathForApplication("Absent"));
}

// Opening an installed entry runs its Exec command detached, with no extra environment.
// openApplication appends the configured arguments after the Exec arguments and, for a new
// instance, sets CORVALE_NEW_INSTANCE to 1. Its completion is awaited through a promise for at
// most ten seconds, so a missing call fails rather than hangs. Neither launch reaches the URL
// opener.
TEST_F(NSWorkspaceDesktopTest, openingAnApplicationStartsItsCommand) {
    const auto entry = URL::fileURLWithPath(installViewer().string(), false);
    auto& workspace = NSWorkspace::shared();
    EXPECT_TRUE(workspace.open(entry));

    std::promise<sys::ErrorPtr> answer;
    auto future = answer.get_future();
    NSWorkspace::OpenConfiguration configuration;
    // The first argument looks like a bundle path, but it is passed along after --new as plain
    // text.
    configuration.arguments = {"/Apps/Lumeno.app", "--flag"};
    configuration.createsNewApplicationInstance = true;
    workspace.openApplication(entry, configuration, [&](sys::ErrorPtr error) { answer.set_value(error); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), nullptr);

    const auto launched = recorder()->launchedApplications();
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0].arguments, (std::vector<std::string>{"/usr/bin/viewer", "--new"}));
    EXPECT_TRUE(launched[0].environment.empty());
    EXPECT_TRUE(launched[0].detached);
    EXPECT_EQ(launched[1].arguments, (std::vector<std::string>{"/usr/bin/viewer", "--new", "/Apps/Lumeno.app", "--flag"}));
    EXPECT_EQ(launched[1].environment, (std::map<std::string, std::string>{{"CORVALE_NEW_INSTANCE", "1"}}));
    EXPECT_TRUE(recorder()->openedURLs().empty());
}

// An entry outside the data folders is handled as a document: open hands it to the opener and
// returns true. openApplication instead completes with NSFileReadNoSuchFileError and launches
// nothing, so its Exec line never runs.
TEST_F(NSWorkspaceDesktopTest, aDesktopFileThatIsNotInstalledIsNeverRun) {
    const auto copy = URL::fileURLWithPath(
        writeFile("Downloads/org.example.Viewer.desktop",
                  "[Desktop Entry]\nType=Application\nName=Viewer\nExec=touch /tmp/owned\n").string(), false);
    EXPECT_TRUE(NSWorkspace::shared().open(copy));
    EXPECT_EQ(recorder()->openedURLs(), std::vector<URL>{copy}) << "handed over as a document";

    std::promise<sys::ErrorPtr> answer;
    auto future = answer.get_future();
    NSWorkspace::shared().openApplication(copy, {}, [&](sys::ErrorPtr error) { answer.set_value(error); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto error = future.get();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), sys::NSFileReadNoSuchFileError);
    EXPECT_TRUE(recorder()->launchedApplications().empty());
}

// Relaunching for real: the bundle's own program starts again with the arguments as they
// are, in a session of its own, told it is a new instance.
TEST_F(NSWorkspaceDesktopTest, aBundleStartsAgainWithAnArgumentListAndNoShell) {
    sys::PlatformIntegration::install(std::make_shared<sys::HeadlessIntegration>());
    const auto app = home() / "Apps/Lumeno.app";
    corvale::test::useMainBundle(app, corvale::test::bundleIdentifierEntry("com.example.Lumeno"));
    const auto output = home() / "relaunched.txt";
    // The script prints each argument on its own line, then new= followed by the variable. It
    // writes to a temporary name and renames it, so linesOnceWritten reads the file only once it
    // is complete.
    const auto program = writeFile("Apps/Lumeno.app/Contents/MacOS/Lumeno",
                                   "#!/bin/sh\n"
                                   "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done;"
                                   " printf 'new=%s\\n' \"$CORVALE_NEW_INSTANCE\"; } > \"$OUT.tmp\"\n"
                                   "mv \"$OUT.tmp\" \"$OUT\"\n");
    // owner_all includes execute permission, which a directly started script needs.
    fs::permissions(program, fs::perms::owner_all);
    env.set("OUT", output.string());
    const auto marker = home() / "injected";

    NSWorkspace::OpenConfiguration configuration;
    configuration.createsNewApplicationInstance = true;
    // A space, a command substitution, shell operators and a non-ASCII letter: each must arrive as
    // one unchanged argument. The marker file would appear only if a shell expanded the
    // substitution.
    configuration.arguments = {"a b", "$(touch " + marker.string() + ")", "ü;|&"};
    std::promise<sys::ErrorPtr> answer;
    auto future = answer.get_future();
    NSWorkspace::shared().openApplication(sys::Bundle::main().bundleURL(), configuration,
                                          [&](sys::ErrorPtr error) { answer.set_value(error); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), nullptr);

    EXPECT_EQ(corvale::test::linesOnceWritten(output), (std::vector<std::string>{"a b", "$(touch " + marker.string() + ")", "ü;|&", "new=1"}));
    EXPECT_FALSE(fs::exists(marker));
}

// Icons are compared by encoded bytes with the fixture copied to each place; two different
// fixtures tell which file was picked. A folder uses places/folder, a PNG file the image-png type
// icon, an entry its Icon name under apps, and a bundle the picture its Info.plist names. A
// missing file gets no icon.
TEST_F(NSWorkspaceDesktopTest, iconsComeFromTheIconThemeAndBundles) {
    auto icon = [&](const std::string& relative, const char* fixture) {
        const auto path = home() / relative;
        fs::create_directories(path.parent_path());
        fs::copy_file(corvale::test::fixture(fixture), path);
    };
    icon("sys/icons/hicolor/48x48/places/folder.png", "Graphics/rgba.png");
    icon("sys/icons/hicolor/48x48/mimetypes/image-png.png", "Graphics/grey16.png");
    icon("sys/icons/hicolor/48x48/mimetypes/text-x-generic.png", "Graphics/rgba.png");
    // viewer exists in both the Dark and hicolor themes with different fixtures, so the final
    // check can tell which theme answered.
    icon("sys/icons/Dark/48x48/apps/viewer.png", "Graphics/grey16.png");
    icon("sys/icons/hicolor/48x48/apps/viewer.png", "Graphics/rgba.png");
    // Only Tool.png exists, while the Info.plist names Tool.icns; the expected bytes are
    // Tool.png's.
    icon("Apps/Tool.app/Contents/Resources/Tool.png", "Graphics/grey16.png");
    writeFile("Apps/Tool.app/Contents/Info.plist", corvale::test::infoPlist("<key>CFBundleIconFile</key><string>Tool.icns</string>"));
    writeFile("Apps/Tool.app/Contents/MacOS/Tool", "#!/bin/sh\n");
    const auto entry = installViewer();
    const auto picture = home() / "a picture.png";
    fs::copy_file(corvale::test::fixture("Graphics/rgba.png"), picture);

    // A null image becomes nullopt, so a missing icon fails the comparison instead of being
    // dereferenced.
    auto bytesOf = [](const std::shared_ptr<sys::NSImage>& image) {
        return image ? std::optional<sys::Data>(image->encodedData()) : std::nullopt;
    };
    auto fixtureBytes = [](const char* name) {
        return std::optional<sys::Data>(sys::Data::contentsOf(URL::fileURLWithPath(corvale::test::fixture(name).string())));
    };
    auto& workspace = NSWorkspace::shared();
    EXPECT_EQ(bytesOf(workspace.iconForFile(home().string())), fixtureBytes("Graphics/rgba.png")) << "a folder";
    EXPECT_EQ(bytesOf(workspace.iconForFile(picture.string())), fixtureBytes("Graphics/grey16.png")) << "by MIME type";
    EXPECT_EQ(bytesOf(workspace.iconForFile(entry.string())), fixtureBytes("Graphics/rgba.png")) << "an entry's Icon";
    EXPECT_EQ(bytesOf(workspace.iconForFile((home() / "Apps/Tool.app").string())), fixtureBytes("Graphics/grey16.png"))
        << "a bundle's own picture";
    EXPECT_EQ(workspace.iconForFile((home() / "absent.png").string()), nullptr);

    // The desktop's icon theme comes first.
    services()->setIconThemeName("Dark");
    // Once the desktop theme is Dark, the viewer icon comes from Dark, not hicolor, though the
    // same entry matched hicolor above.
    EXPECT_EQ(bytesOf(workspace.iconForFile(entry.string())), fixtureBytes("Graphics/grey16.png"));
}

}  // namespace
