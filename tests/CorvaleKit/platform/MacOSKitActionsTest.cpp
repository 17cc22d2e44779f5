/*
 * Tests MacOSKit's actions against a recording platform: reading and writing the pasteboard,
 * key-press descriptions, display-sleep assertions, notifications, save panels for text and files,
 * launching desktop applications, relaunching, icons and the CPU count. Each test gets a temporary
 * home and XDG_DATA_DIRS pointed at home/sys, so desktop entries and icons written there are
 * found. Each test also gets a fresh RecordingPlatform, whose services record effects and whose
 * scripted responder answers panels and alerts. Save panels are shown from the main loop, so tests
 * run RunLoop::main() until the expected effect appears, with a ten-second bound. The same
 * executable acts as the relaunched application when CORVALE_RELAUNCH_BUNDLE is set.
 */
#include "CorvaleKit/platform/MacOSKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "System/AppKit/HeadlessIntegration.h"
#include "System/AppKit/NSPasteboard.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/Data.h"
#include "System/Services/IOPMAssertion.h"
#include "tests/support/Eventually.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"
#include "tests/support/WrittenLines.h"

namespace {

namespace fs = std::filesystem;
using corvale::MacOSKit;
using sys::NSPasteboard;
using sys::NSPasteboardType;
using sys::URL;
using namespace std::chrono_literals;

// Started with CORVALE_RELAUNCH_BUNDLE set, this executable is the application that
// relaunches itself: it makes that bundle its main one, relaunches, and is gone before any
// test runs.
const int relaunchChild = [] {
    // This runs during static initialisation, before any test. In an ordinary test run the
    // variable is unset, getenv gives null, and the constant is just 0.
    const char* bundle = std::getenv("CORVALE_RELAUNCH_BUNDLE");
    if (!bundle) return 0;
    // The relaunch starts the main bundle's program, so the bundle passed in by the parent test
    // must become the main bundle first. The true flag marks the path as a directory.
    sys::Bundle::overrideMainBundleForTesting(URL::fileURLWithPath(bundle, true));
    // The child process has no test fixture, so it installs a headless integration itself before
    // calling the kit.
    sys::PlatformIntegration::install(std::make_shared<sys::HeadlessIntegration>());
    MacOSKit::relaunchAppOnLanguageChange();
}();

class MacOSKitActionsTest : public corvale::test::TempHome {
protected:
    // The base SetUp runs first because home() must exist before XDG_DATA_DIRS is derived from it.
    void SetUp() override {
        TempHome::SetUp();
        env.set("XDG_DATA_DIRS", (home() / "sys").string());
        platform = std::make_unique<corvale::test::RecordingPlatform>();
    }
    // Teardown runs in reverse order of SetUp. The main bundle that some tests replace with
    // useMainBundle is restored before the temporary home is removed.
    void TearDown() override {
        platform.reset();
        corvale::test::restoreMainBundle();
        TempHome::TearDown();
    }

    const std::shared_ptr<sys::ServicesRecorder>& services() const { return platform->services(); }
    const std::shared_ptr<sys::ScriptedResponder>& responder() const { return platform->responder(); }
    // Runs the main loop until `done`, with a bound.
    static bool mainLoopUntil(const std::function<bool()>& done) {
        // runUntil's result lets a test ASSERT on it, so a missed effect fails after ten seconds
        // and does not hang the run.
        return sys::RunLoop::main().runUntil(done, 10s);
    }
    // The false flag marks the path as a file, which matches the file URLs the kit is expected to
    // produce.
    static URL fileURL(const fs::path& path) { return URL::fileURLWithPath(path.string(), false); }
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as bytes. A file that cannot be opened gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void answerSave(const std::shared_ptr<sys::ScriptedResponder>& responder, const fs::path& path) {
        // Queues one panel answer: response 1 with the path as the chosen item. In MacOSKitTest,
        // response 1 prints as ModalResponse.OK. With nothing queued, the responder cancels, as
        // the first save in aCancelledOrFailedTextSaveWritesNothing relies on.
        responder->answerPanel({1, {path.string()}});
    }

    corvale::test::ScopedEnvironment env;
    std::unique_ptr<corvale::test::RecordingPlatform> platform;
};

// Reading URLs from the pasteboard. Only https links count, matched without regard to case and
// kept as written. Each text is split into lines and blank lines are dropped. Any link found means
// files are ignored. Files are used only when no text line gives a link.
TEST_F(MacOSKitActionsTest, clipboardURLsAreSecureLinksElseFiles) {
    const auto file = fileURL(writeFile("Pictures/a b.png", "x"));
    struct Case {
        const char* name;
        std::vector<sys::NSPasteboardObject> objects;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"an HTTPS link kept as written, an http one left out",
         {"HTTPS://Example.com/Path\nhttp://example.com/plain"}, {"HTTPS://Example.com/Path"}},
        {"every line of every text, in order, blank lines dropped",
         {"\n\nhttps://a.example/1\n\nhttps://a.example/2\n", "https://b.example/3"},
         {"https://a.example/1", "https://a.example/2", "https://b.example/3"}},
        {"a copied link", {*URL::string("https://example.com/page?q=1")}, {"https://example.com/page?q=1"}},
        {"no link but a file", {"just words", file}, {file.absoluteString()}},
        {"a line that is no URL counts for nothing", {"https://two words", file}, {file.absoluteString()}},
        {"links win over files", {file, "https://example.com"}, {"https://example.com"}},
        {"nothing usable", {"words only", "http://example.com"}, {}},
    };
    // Each case clears the pasteboard before writing, so objects from the previous case cannot
    // leak into the result.
    for (const auto& c : cases) {
        auto& pasteboard = NSPasteboard::general();
        pasteboard.clearContents();
        ASSERT_TRUE(pasteboard.writeObjects(c.objects)) << c.name;
        std::vector<std::string> urls;
        for (const auto& url : MacOSKit::getClipboardURLS()) urls.push_back(url.absoluteString());
        EXPECT_EQ(urls, c.expected) << c.name;
    }
    NSPasteboard::general().clearContents();
    // With nothing on the pasteboard, the result is an empty list, not an error.
    EXPECT_TRUE(MacOSKit::getClipboardURLS().empty()) << "an empty pasteboard";
}

// Only file URLs are kept, in the order the items were written. Here the second file comes first,
// and the text and the https URL between the files are skipped.
TEST_F(MacOSKitActionsTest, clipboardFileURLsKeepTheItemsOrder) {
    const auto first = fileURL(writeFile("one.txt", "1"));
    const auto second = fileURL(writeFile("two.txt", "2"));
    auto& pasteboard = NSPasteboard::general();
    pasteboard.clearContents();
    ASSERT_TRUE(pasteboard.writeObjects({second, "text", *URL::string("https://example.com"), first}));
    EXPECT_EQ(MacOSKit::getClipboardFileURLS(), (std::vector<URL>{second, first}));
}

// Pasting an image replaces everything on the pasteboard with a single PNG entry. Reading the
// image back works through TIFF data and gives the same pixel size.
TEST_F(MacOSKitActionsTest, imagesGoOnThePasteboardAsPNGAndComeBackFromTIFF) {
    const auto png = sys::Data::contentsOf(URL::fileURLWithPath(corvale::test::fixture("Graphics/rgba.png").string()));
    const auto jpeg = sys::NSImage::contentsOf(URL::fileURLWithPath(corvale::test::fixture("Graphics/photo.jpg").string()));
    ASSERT_TRUE(jpeg);
    auto& pasteboard = NSPasteboard::general();
    pasteboard.clearContents();
    ASSERT_TRUE(pasteboard.writeObjects({"old text"}));

    // The image comes from PNG data, so the pasteboard must hold exactly those bytes, not a
    // re-encoding.
    MacOSKit::pasteImageToBoard(*sys::NSImage::fromData(png));
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{NSPasteboardType::png}) << "the old text is gone";
    EXPECT_EQ(pasteboard.dataForType(NSPasteboardType::png), png) << "a PNG's own bytes";

    // A JPEG has no PNG bytes of its own. The round trip is checked by pixel size only, not by
    // bytes.
    MacOSKit::pasteImageToBoard(*jpeg);
    const auto back = MacOSKit::pasteboardImage();
    ASSERT_TRUE(back) << "read through TIFF";
    EXPECT_EQ(back->pixelsWide(), jpeg->pixelsWide());
    EXPECT_EQ(back->pixelsHigh(), jpeg->pixelsHigh());

    pasteboard.clearContents();
    pasteboard.writeObjects({"no image"});
    // A pasteboard holding only text gives nullptr, not an empty image.
    EXPECT_EQ(MacOSKit::pasteboardImage(), nullptr);
}

// Describing a key press. Modifier names appear in a fixed order: Command, Option, Control, Shift,
// Function. Each name is followed by a space, and then " keyCode: " and the code are appended. So
// Shift with code 0 gives "Shift" + " " + " keyCode: 0", which has a double space. "None" appears
// only when every flag bit is zero.
TEST_F(MacOSKitActionsTest, keyPressesAreDescribed) {
    using Flags = sys::NSEvent::ModifierFlags;
    struct Case {
        std::uint64_t flags;
        std::uint16_t keyCode;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "modified keys: None keyCode: 0"},
        {Flags::shift, 0, "modified keys: Shift  keyCode: 0"},
        {Flags::command | Flags::option | Flags::control | Flags::shift, 36,
         "modified keys: Command Option Control Shift  keyCode: 36"},
        {Flags::function, 122, "modified keys: Function  keyCode: 122"},
        {Flags::command | Flags::function, 123, "modified keys: Command Function  keyCode: 123"},
        // Only the four keys and the function key are named; another flag is not "None".
        {Flags::capsLock, 8, "modified keys:  keyCode: 8"},
    };
    for (const auto& c : cases) {
        sys::NSEvent event;
        event.modifierFlags = c.flags;
        event.keyCode = c.keyCode;
        EXPECT_EQ(MacOSKit::debugKeyPress(event), c.text);
    }
}

// disableScreenSleep returns true when it takes a new display-sleep assertion. It returns nullopt
// when sleep is already counted as disabled, in which case no second assertion is taken.
// enableScreenSleep returns true only when there was something to release.
TEST_F(MacOSKitActionsTest, displaySleepIsDisabledOnceUntilEnabledAgain) {
    EXPECT_EQ(MacOSKit::disableScreenSleep("Playing"), std::optional<bool>(true));
    ASSERT_EQ(services()->heldAssertions().size(), 1u);
    EXPECT_EQ(services()->heldAssertions()[0].reason, "Playing");
    EXPECT_EQ(services()->heldAssertions()[0].kind, sys::PowerAssertionKind::preventDisplaySleep);
    EXPECT_EQ(MacOSKit::disableScreenSleep("Again"), std::nullopt);
    EXPECT_EQ(services()->heldAssertions().size(), 1u);

    EXPECT_TRUE(MacOSKit::enableScreenSleep());
    EXPECT_TRUE(services()->heldAssertions().empty());
    // Releasing hands back exactly one cookie, the one taken by the first call.
    EXPECT_EQ(services()->releasedCookies().size(), 1u);
    EXPECT_FALSE(MacOSKit::enableScreenSleep());

    // Refused by the desktop: reported, and still counted as disabled until enabled.
    services()->setInhibitAnswer(false);
    // When the desktop refuses, the call reports false, but the kit still counts sleep as
    // disabled. So the next disable call returns nullopt and the next enable call returns true.
    EXPECT_EQ(MacOSKit::disableScreenSleep("Refused"), std::optional<bool>(false));
    EXPECT_EQ(MacOSKit::disableScreenSleep("Refused"), std::nullopt);
    EXPECT_TRUE(MacOSKit::enableScreenSleep());
    EXPECT_FALSE(MacOSKit::enableScreenSleep());
}

// Each notification is posted after one authorisation request, with the title, body and a sound.
// isEmptySubTitle turns into a single-space subtitle. A loadable image is attached as a copy with
// the same bytes. An unusable or missing image prints the attachment failure line, and the
// notification is still posted without an image.
TEST_F(MacOSKitActionsTest, notificationsCarryWhatWasGiven) {
    const auto image = home() / "picture.png";
    fs::copy_file(corvale::test::fixture("Graphics/rgba.png"), image);
    const auto notImage = writeFile("notes.png", "not an image");
    struct Case {
        const char* name;
        std::string body;
        bool isEmptySubTitle;
        std::optional<URL> imageURL;
        std::string subtitle;
        bool hasImage;
        bool attachmentFails;
    };
    const Case cases[] = {
        {"body, no subtitle, no image", "The body", false, std::nullopt, "", false, false},
        {"empty body and a blank subtitle", "", true, std::nullopt, " ", false, false},
        {"an image", "With picture", false, fileURL(image), "", true, false},
        {"an image that cannot be attached", "Still posted", false, fileURL(notImage), "", false, true},
        {"no file at all", "Still posted", false, fileURL(home() / "absent.png"), "", false, true},
    };
    for (const auto& c : cases) {
        // A fresh RecordingPlatform for each case gives each case its own services recorder, so
        // the counts of notifications and authorisation requests checked below belong to this send
        // alone.
        corvale::test::RecordingPlatform scoped;
        const auto& recorded = scoped.services();
        ::testing::internal::CaptureStdout();
        MacOSKit::sendNotification("Title", c.body, {{"job", sys::PropertyList(std::string("42"))}},
                                   c.isEmptySubTitle, c.imageURL);
        // The answer to the authorisation comes first on the centre's queue, the post after it.
        ASSERT_TRUE(corvale::test::eventually([&] { return recorded->notifications().size() == 1; })) << c.name;
        // Stdout is read only after the post is recorded, so lines printed on the centre's queue
        // up to the post are included.
        const auto printed = ::testing::internal::GetCapturedStdout();
        const auto posted = recorded->notifications()[0];
        EXPECT_EQ(recorded->authorizationRequests(), 1) << c.name;
        EXPECT_EQ(posted.title, "Title") << c.name;
        EXPECT_EQ(posted.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(posted.body, c.body) << c.name;
        EXPECT_TRUE(posted.playsSound) << c.name;
        EXPECT_EQ(posted.imagePath.has_value(), c.hasImage) << c.name;
        if (c.hasImage) {
            EXPECT_EQ(contents(*posted.imagePath), contents(image)) << c.name;
        }
        // The success line is printed as a quoted string, with the quotes in the output.
        EXPECT_NE(printed.find("\"🚀 send notification success\"\n"), std::string::npos) << printed;
        const auto failure = printed.find("创建附件失败: ");
        EXPECT_EQ(failure != std::string::npos, c.attachmentFails) << c.name << ": " << printed;
    }
}

// When authorisation is refused with an error, the error's description is printed and the
// notification is still posted.
TEST_F(MacOSKitActionsTest, aRefusedAuthorisationIsPrintedAndTheNotificationStillPosted) {
    services()->setAuthorization({false, sys::makeError(sys::Error::withDescription("UNErrorDomain", 1, "Not allowed"))});
    ::testing::internal::CaptureStdout();
    MacOSKit::sendNotification("Title", "Body", {}, false, std::nullopt);
    ASSERT_TRUE(corvale::test::eventually([&] { return services()->notifications().size() == 1; }));
    const auto printed = ::testing::internal::GetCapturedStdout();
    // The check is exact, so on this path the error line is the only output and the success line
    // is not printed.
    EXPECT_EQ(printed, "Error Domain=UNErrorDomain Code=1 \"Not allowed\"\n");
}

// The save panel is not shown during the call itself. Once it is answered on the main loop, the
// text is written to the chosen path, multibyte characters included, and that file is revealed.
TEST_F(MacOSKitActionsTest, textIsSavedWhereThePersonChose) {
    const auto chosen = home() / "Documents/notes.md";
    fs::create_directories(chosen.parent_path());
    answerSave(responder(), chosen);
    MacOSKit::saveTextToFile("# Notes\nÜber alles\n", "notes", "md", true);
    EXPECT_TRUE(responder()->panels().empty()) << "the panel is shown from the main loop";
    ASSERT_TRUE(mainLoopUntil([&] { return !services()->shownItems().empty(); }));
    EXPECT_EQ(contents(chosen), "# Notes\nÜber alles\n");
    EXPECT_EQ(services()->shownItems()[0], std::vector<URL>{fileURL(chosen)});

    const auto panel = responder()->panels().at(0);
    EXPECT_EQ(panel.kind, sys::PanelRequest::Kind::save);
    // The name field is the name, a dot and the extension: "notes" and "md" give "notes.md".
    EXPECT_EQ(panel.nameFieldValue, "notes.md");
    EXPECT_TRUE(panel.floating);
    EXPECT_TRUE(panel.canCreateDirectories);
    EXPECT_FALSE(panel.showsTagField);
    EXPECT_EQ(panel.presentation, sys::AlertRequest::Presentation::applicationModal);
}

// Nothing is written in either failure case. The first save has no answer queued and is cancelled.
// The second save is answered with a path inside a missing folder, so the write fails. A message
// beginning "Error Saving File: " is printed, nothing is revealed, and the folder is not created.
TEST_F(MacOSKitActionsTest, aCancelledOrFailedTextSaveWritesNothing) {
    MacOSKit::saveTextToFile("text", "notes", "txt", true);  // the script cancels
    ASSERT_TRUE(mainLoopUntil([&] { return responder()->panels().size() == 1; }));

    ::testing::internal::CaptureStdout();
    answerSave(responder(), home() / "absent folder/notes.txt");
    MacOSKit::saveTextToFile("text", "notes", "txt", true);
    ASSERT_TRUE(mainLoopUntil([&] { return responder()->panels().size() == 2; }));
    // Running the loop once more with zero time lets the write that follows the panel answer
    // finish before stdout is read.
    sys::RunLoop::main().runFor(0s);
    const auto printed = ::testing::internal::GetCapturedStdout();
    // rfind from position 0 returning 0 means the output starts with the message.
    EXPECT_EQ(printed.rfind("Error Saving File: ", 0), 0u) << printed;
    EXPECT_TRUE(services()->shownItems().empty());
    EXPECT_FALSE(fs::exists(home() / "absent folder"));
}

// Saving copies the source over an existing destination and leaves the source as it was. The name
// field takes the source's extension, so "photo copy" becomes "photo copy.jpeg".
TEST_F(MacOSKitActionsTest, aSavedFileReplacesWhatWasThere) {
    const auto source = writeFile("Pictures/photo.jpeg", "new picture");
    const auto destination = writeFile("Export/photo copy.jpeg", "old picture");
    answerSave(responder(), destination);
    MacOSKit::saveFileToFile(fileURL(source), "photo copy", true);
    ASSERT_TRUE(mainLoopUntil([&] { return !services()->shownItems().empty(); }));
    EXPECT_EQ(contents(destination), "new picture");
    EXPECT_EQ(contents(source), "new picture");
    EXPECT_EQ(responder()->panels().at(0).nameFieldValue, "photo copy.jpeg");
    // Only the destination may remain in the export folder. Any intermediate copy must be gone
    // once the save is done.
    for (const auto& entry : fs::directory_iterator(destination.parent_path()))
        EXPECT_EQ(entry.path(), destination) << "no temporary file is left";

    // A folder where the copy goes is replaced as well.
    const auto folder = home() / "Export/taken";
    // The folder is not empty, so replacing it must remove a whole directory, not just a single
    // entry.
    fs::create_directories(folder / "inside");
    answerSave(responder(), folder);
    // The last argument is false here, and the test waits for the second panel rather than for a
    // revealed item. It then runs the loop once more so the copy can finish.
    MacOSKit::saveFileToFile(fileURL(source), "taken", false);
    ASSERT_TRUE(mainLoopUntil([&] { return responder()->panels().size() == 2; }));
    sys::RunLoop::main().runFor(0s);
    EXPECT_EQ(contents(folder), "new picture");
    EXPECT_TRUE(responder()->alerts().empty());
}

// Choosing the source itself as the destination must keep its content and show no alert. A source
// with no extension gives the name "photo." in the field: the name, a dot and an empty extension.
TEST_F(MacOSKitActionsTest, aFileSavedOntoItselfSurvives) {
    const auto source = writeFile("Pictures/photo", "the only copy");
    answerSave(responder(), source);
    MacOSKit::saveFileToFile(fileURL(source), "photo", false);
    ASSERT_TRUE(mainLoopUntil([&] { return responder()->panels().size() == 1; }));
    sys::RunLoop::main().runFor(0s);
    EXPECT_EQ(responder()->panels()[0].nameFieldValue, "photo.") << "no extension";
    EXPECT_EQ(contents(source), "the only copy");
    EXPECT_TRUE(responder()->alerts().empty());
}

// When the source is missing, a critical alert names the file and offers one button. The
// destination keeps its old content and nothing is revealed.
TEST_F(MacOSKitActionsTest, aFailedCopyIsShownAndLeavesTheDestinationAlone) {
    const auto destination = writeFile("Export/photo.png", "keep me");
    answerSave(responder(), destination);
    MacOSKit::saveFileToFile(fileURL(home() / "gone.png"), "photo", true);
    ASSERT_TRUE(mainLoopUntil([&] { return !responder()->alerts().empty(); }));
    const auto alert = responder()->alerts()[0];
    EXPECT_EQ(alert.style, sys::AlertRequest::Style::critical);
    EXPECT_NE(alert.messageText.find("gone.png"), std::string::npos) << alert.messageText;
    EXPECT_EQ(alert.buttons.size(), 1u);
    EXPECT_EQ(contents(destination), "keep me");
    EXPECT_TRUE(services()->shownItems().empty());
}

// openApp finds the application by its desktop ID under XDG_DATA_DIRS. An unknown ID launches
// nothing. Exec's %U is replaced by the main bundle's path, so the arguments become the program,
// "--new" and the bundle path, with no extra environment.
TEST_F(MacOSKitActionsTest, applicationsAreStartedWithOurBundlesPath) {
    writeFile("sys/applications/org.example.Viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/usr/bin/viewer --new %U\n");
    const auto app = home() / "Apps/Lumeno.app";
    corvale::test::useMainBundle(app, corvale::test::bundleIdentifierEntry("com.example.Lumeno"));

    MacOSKit::openApp("org.example.Absent");
    EXPECT_TRUE(platform->recorder()->launchedApplications().empty());

    MacOSKit::openApp("org.example.Viewer");
    const auto launched = platform->recorder()->launchedApplications();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].arguments, (std::vector<std::string>{"/usr/bin/viewer", "--new", app.string()}));
    EXPECT_TRUE(launched[0].environment.empty()) << "not forced to be a new instance";
}

// This test starts this same test binary again, with CORVALE_RELAUNCH_BUNDLE set, and that child
// relaunches the bundle. The bundle's program is a shell script that records its argument count
// and CORVALE_NEW_INSTANCE. It writes a temporary file and then renames it, so the output file
// only ever appears complete.
TEST_F(MacOSKitActionsTest, relaunchingStartsANewInstanceAndEndsThisOne) {
    const auto app = home() / "Apps/Lumeno.app";
    corvale::test::useMainBundle(app, corvale::test::bundleIdentifierEntry("com.example.Lumeno"));
    const auto output = home() / "relaunched.txt";
    const auto program = writeFile("Apps/Lumeno.app/Contents/MacOS/Lumeno",
                                   "#!/bin/sh\n"
                                   "{ printf 'args=%s\\n' \"$#\"; printf 'new=%s\\n' \"$CORVALE_NEW_INSTANCE\"; }"
                                   " > \"$OUT.tmp\"\nmv \"$OUT.tmp\" \"$OUT\"\n");
    // The script must be executable for the relaunch to start it.
    fs::permissions(program, fs::perms::owner_all);
    env.set("OUT", output.string());
    env.set("CORVALE_RELAUNCH_BUNDLE", app.string());
    // /proc/self/exe names the running test binary, so the child goes through the static
    // initialiser near the top of this file.
    const auto run = corvale::test::runProcess({fs::read_symlink("/proc/self/exe").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // The relaunch passes no arguments and sets CORVALE_NEW_INSTANCE=1. This differs from openApp,
    // which leaves the environment empty.
    EXPECT_EQ(corvale::test::linesOnceWritten(output), (std::vector<std::string>{"args=0", "new=1"}));

    // A bundle without its program: this process ends all the same.
    fs::remove(program);
    // With the script removed, the relaunch has nothing to start, and the child must still exit
    // with status 0.
    const auto again = corvale::test::runProcess({fs::read_symlink("/proc/self/exe").string()});
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(MacOSKitActionsTest, iconsOnlyForWhatExists) {
    // A folder icon is placed in the hicolor theme under home/sys, which is on XDG_DATA_DIRS, so
    // an existing directory has an icon to find.
    const auto iconFile = home() / "sys/icons/hicolor/48x48/places/folder.png";
    fs::create_directories(iconFile.parent_path());
    fs::copy_file(corvale::test::fixture("Graphics/rgba.png"), iconFile);

    EXPECT_NE(MacOSKit::getAppIcon(home().string()), nullptr);
    // A path that does not exist gives nullptr, as do an unknown bundle ID and an unknown
    // application name.
    EXPECT_EQ(MacOSKit::getAppIcon((home() / "absent").string()), nullptr);
    EXPECT_EQ(MacOSKit::getAppIconByBundleID("org.example.Absent"), nullptr);
    EXPECT_EQ(MacOSKit::getAppIconByApplication("Absent"), nullptr);
    EXPECT_GE(MacOSKit::getCPUCount(), 1);
}

}  // namespace
