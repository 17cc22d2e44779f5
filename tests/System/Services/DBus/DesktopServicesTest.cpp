/*
 * Tests the desktop services against a private dbus-daemon and the recording services, run as a
 * child process. Each test starts the services it needs, connects, and installs them as the
 * platform's through a BusIntegration. It then drives the public APIs and reads back one recorded
 * call per line. SetUp gives each test a fresh bus and saves the current integration, which
 * TearDown installs again before the recorder and the bus end. The binary also runs itself as a
 * child, chosen by an environment variable read during static initialisation, to see what an exit
 * releases.
 */
#include "System/Services/DBus/DesktopServices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>

#include "System/AppKit/NSWorkspace.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/AppKit/RecordingIntegration.h"
#include "System/AppKit/SystemAppearance.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/ProcessInfo.h"
#include "System/Foundation/UserDefaults.h"
#include "System/Services/IOPMAssertion.h"
#include "System/Services/UNUserNotificationCenter.h"
#include "tests/System/Services/DBus/DBusTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;
using corvale::test::ChildProcess;
using sys::DesktopServices;
using sys::URL;

// The recording integration, with the desktop services of a bus.
class BusIntegration : public sys::RecordingIntegration {
public:
    // Each override hands out a backend of the same services object, so notifications, power, file
    // viewer and appearance all go through one bus connection; everything not overridden stays the
    // recording integration's.
    explicit BusIntegration(std::shared_ptr<DesktopServices> services) : services_(std::move(services)) {}
    std::shared_ptr<sys::NotificationBackend> notifications() override { return services_->notifications(); }
    std::shared_ptr<sys::PowerAssertionBackend> powerAssertions() override { return services_->powerAssertions(); }
    std::shared_ptr<sys::FileViewerBackend> fileViewer() override { return services_->fileViewer(); }
    std::shared_ptr<sys::AppearanceSource> appearance() override { return services_->appearance(); }

private:
    // Held by shared pointer, so the connection lives at least as long as this integration stays
    // installed.
    std::shared_ptr<DesktopServices> services_;
};

// Started again as a child ("address|mode"): takes a power assertion on that bus and exits
// without giving it back, to see that the exit does. Modes: "plain" (no Qt application),
// "qt" (an application object that is gone before the exit), "activity" (a process activity
// that keeps the display on).
int runAsChildIfAsked() {
    // Unset in an ordinary run, where 0 is returned and the test suite goes on as usual.
    const char* job = std::getenv("CORVALE_DBUS_CHILD");
    if (!job) return 0;
    const std::string text = job;
    // The address runs to the first '|' and the mode is the rest, e.g. "unix:path=/tmp/s|qt" gives
    // "unix:path=/tmp/s" and "qt".
    const std::string address = text.substr(0, text.find('|'));
    const std::string mode = text.substr(text.find('|') + 1);
    // Nothing taken here is given back: the assertion id and the activity are dropped, so any
    // UnInhibit the recorder logs can only come from the process ending.
    auto hold = [&] {
        auto services = DesktopServices::connect(address);
        sys::PlatformIntegration::install(std::make_shared<BusIntegration>(services));
        if (mode == "activity") {
            sys::ProcessInfo::processInfo().beginActivity(sys::ActivityOptions::idleDisplaySleepDisabled, "Slides");
            return;
        }
        sys::IOPMAssertionID id = 0;
        sys::IOPMAssertion::createWithName(sys::kIOPMAssertionTypeNoDisplaySleep, sys::kIOPMAssertionLevelOn,
                                           "Rendering", &id);
    };
    // The application object is a local of this block, so in "qt" mode it is destroyed before
    // std::exit runs.
    if (mode == "qt") {
        int argc = 1;
        char name[] = "child";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        hold();
    } else {
        hold();
    }
    // Ends the child during static initialisation, before main and before any test runs in it; the
    // parent expects status 0.
    std::exit(0);
}
// Evaluated at namespace scope, so the child check happens before gtest starts.
const int childExit = runAsChildIfAsked();

// Splits a recorded line on tabs, e.g. "UnInhibit\t100" gives {"UnInhibit", "100"} and "a\t" gives
// {"a", ""}; when no line came (time-out or end of output) the result is empty.
std::vector<std::string> fields(const std::optional<std::string>& line) {
    std::vector<std::string> parts;
    if (!line) return parts;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line->find('\t', start);
        // On the last field tab is npos, and substr then takes the rest of the line.
        parts.push_back(line->substr(start, tab - start));
        if (tab == std::string::npos) return parts;
        start = tab + 1;
    }
}

class DesktopServicesTest : public corvale::test::TempHome {
protected:
    static void SetUpTestSuite() {
        // Signals reach their receivers through Qt's event loop; one application object
        // serves every test.
        if (!QCoreApplication::instance()) {
            // Static because the application object is never deleted and keeps using argc and argv
            // for as long as it lives.
            static int argc = 1;
            static char name[] = "DesktopServicesTest";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }

    void SetUp() override {
        TempHome::SetUp();
        // The empty folder is made first because the bus takes it as its XDG_DATA_DIRS.
        fs::create_directories(home() / "empty");
        // GTK_THEME is unset so the machine's theme cannot decide the appearance tests; cases set
        // it themselves.
        env.set("GTK_THEME", std::nullopt);
        bus = std::make_unique<corvale::test::PrivateSessionBus>((home() / "empty").string());
        // When no daemon printed an address, the test stops here.
        ASSERT_FALSE(bus->address().empty()) << "no dbus-daemon";
        previous = sys::PlatformIntegration::current();
    }
    void TearDown() override {
        // The saved integration is put back first; the recorder then ends (its input closed,
        // SIGTERM, wait) before its bus does.
        sys::PlatformIntegration::install(previous);
        recorder.reset();
        bus.reset();
        TempHome::TearDown();
    }

    // Starts the recording services and waits until they own their names.
    void startServices(std::vector<std::string> names) {
        // The recorder's program path goes first, as the program ChildProcess spawns, followed by
        // the service names.
        names.insert(names.begin(), CORVALE_DBUS_RECORDER);
        // Only DBUS_SESSION_BUS_ADDRESS is overridden, so the recorder's session bus is the test's
        // own; a recorder from an earlier call is ended when replaced.
        recorder = std::make_unique<ChildProcess>(names, std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", bus->address()}});
        // "ready" comes only once every name is registered, so calls made after this reach the
        // services; readLine waits at most its default 10 s.
        ASSERT_EQ(recorder->readLine(), "ready");
    }
    // Connects to the test's bus and makes its services the platform's.
    std::shared_ptr<DesktopServices> connect() {
        auto services = DesktopServices::connect(bus->address());
        // EXPECT rather than ASSERT: the test goes on with the unconnected services and reports
        // what else fails.
        EXPECT_TRUE(services->isConnected());
        integration = std::make_shared<BusIntegration>(services);
        sys::PlatformIntegration::install(integration);
        return services;
    }
    // One recorded call as its fields; empty when nothing arrives within 10 s.
    std::vector<std::string> nextCall() { return fields(recorder->readLine()); }

    // Runs Qt's events until `done` holds, within a bound.
    static bool processEventsUntil(const std::function<bool()>& done) {
        // Runs events in 20 ms slices and gives up with false 10 s after the start.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    corvale::test::ScopedEnvironment env;
    std::unique_ptr<corvale::test::PrivateSessionBus> bus;
    std::unique_ptr<ChildProcess> recorder;
    std::shared_ptr<BusIntegration> integration;
    // The integration found at SetUp, installed again at TearDown.
    std::shared_ptr<sys::PlatformIntegration> previous;
};

TEST_F(DesktopServicesTest, aNotificationCarriesItsImageAsAFileURI) {
    startServices({"notifications"});
    connect();
    // A path with spaces and a non-ASCII letter, so the URI in the hints must be encoded
    // correctly.
    const auto image = home() / "Pictures/sunset at sea ü.png";
    fs::create_directories(image.parent_path());
    fs::copy_file(corvale::test::fixture("Graphics/rgba.png"), image);

    auto& center = sys::UNUserNotificationCenter::current();
    std::promise<bool> granted;
    auto grantedFuture = granted.get_future();
    center.requestAuthorization(7, [&](bool ok, sys::ErrorPtr) { granted.set_value(ok); });
    ASSERT_EQ(grantedFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(grantedFuture.get());
    // GetServerInformation is the only call recorded during authorization; GetCapabilities is
    // answered but not recorded.
    EXPECT_EQ(nextCall(), std::vector<std::string>{"GetServerInformation"});

    sys::UNNotificationContent content;
    content.title = "Export <done>";
    content.subtitle = "3 of 3";
    content.body = "All images & more";
    content.sound = sys::UNNotificationSound::defaultSound();
    content.attachments.push_back(
        sys::UNNotificationAttachment::attachment("imageAttachment", URL::fileURLWithPath(image.string())));
    std::promise<sys::ErrorPtr> added;
    auto addedFuture = added.get_future();
    center.add(sys::UNNotificationRequest::request("n1", content), [&](sys::ErrorPtr error) { added.set_value(error); });
    ASSERT_EQ(addedFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(addedFuture.get(), nullptr);

    // Fields by index: 0 method, 1 application, 2 replaces id, 3 icon, 4 summary, 5 body, 6
    // actions, 7 hints, 8 timeout.
    const auto call = nextCall();
    ASSERT_EQ(call.size(), 9u);
    EXPECT_EQ(call[0], "Notify");
    EXPECT_EQ(call[1], sys::ProcessInfo::processInfo().processName());
    EXPECT_EQ(call[2], "0");
    EXPECT_EQ(call[4], "Export <done>");
    // Subtitle and body are joined by a line break, which the recorder writes as the two
    // characters "\n".
    EXPECT_EQ(call[5], "3 of 3\\nAll images & more") << "no markup server: the text as written";
    EXPECT_EQ(call[8], "-1");
    const std::string hints = call[7];
    const std::string prefix = "image-path=";
    const auto at = hints.find(prefix);
    ASSERT_NE(at, std::string::npos) << hints;
    const auto uri = URL::string(hints.substr(at + prefix.size(), hints.find(';', at) - at - prefix.size()));
    ASSERT_TRUE(uri) << hints;
    EXPECT_TRUE(uri->isFileURL());
    EXPECT_NE(uri->path(), image.string()) << "the private copy, not the user's file";
    EXPECT_EQ(sys::Data::contentsOf(*uri), sys::Data::contentsOf(URL::fileURLWithPath(image.string())));
    EXPECT_NE(hints.find("sound-name=message-new-instant"), std::string::npos) << hints;
}

TEST_F(DesktopServicesTest, textIsEscapedWhereTheServerReadsMarkup) {
    // This server lists body-markup, so the body must arrive escaped.
    startServices({"notifications-markup"});
    auto services = connect();
    sys::DesktopNotification notification;
    notification.applicationName = "Lumeno";
    notification.title = "<i>Title</i>";
    notification.subtitle = "  ";
    notification.body = "<b>5 & 6</b>";
    notification.desktopEntry = "com.example.Lumeno";
    EXPECT_TRUE(services->notifications()->post(notification));
    const auto call = nextCall();
    ASSERT_EQ(call.size(), 9u);
    EXPECT_EQ(call[4], "<i>Title</i>") << "the summary is plain text by the protocol";
    EXPECT_EQ(call[5], "&lt;b&gt;5 &amp; 6&lt;/b&gt;") << "a blank subtitle adds no line";
    // QVariantMap keeps its keys sorted, so the hints text has a fixed order: desktop-entry before
    // suppress-sound.
    EXPECT_EQ(call[7], "desktop-entry=com.example.Lumeno;suppress-sound=true");
}

TEST_F(DesktopServicesTest, assertionsInhibitTheScreenSaverUntilReleased) {
    startServices({"screensaver"});
    connect();
    sys::IOPMAssertionID id = 0;
    ASSERT_EQ(sys::IOPMAssertion::createWithName(sys::kIOPMAssertionTypeNoDisplaySleep, sys::kIOPMAssertionLevelOn,
                                                 "Rendering the movie", &id),
              sys::kIOReturnSuccess);
    // The recorder's cookies start at 100, so the first Inhibit answers 100 and the release must
    // send that same cookie back.
    EXPECT_EQ(nextCall(), (std::vector<std::string>{"Inhibit", sys::ProcessInfo::processInfo().processName(),
                                                    "Rendering the movie", "100"}));
    EXPECT_EQ(sys::IOPMAssertion::release(id), sys::kIOReturnSuccess);
    EXPECT_EQ(nextCall(), (std::vector<std::string>{"UnInhibit", "100"}));
}

TEST_F(DesktopServicesTest, whatIsStillHeldAtExitIsReleased) {
    startServices({"screensaver"});
    // One recorder serves all three modes, so the cookies run 100, 101, 102; each UnInhibit is
    // checked against the cookie its own Inhibit gave.
    for (const char* mode : {"plain", "qt", "activity"}) {
        corvale::test::ScopedEnvironment child;
        child.set("CORVALE_DBUS_CHILD", bus->address() + "|" + mode);
        // The test binary runs itself; the child sees CORVALE_DBUS_CHILD and exits during static
        // initialisation.
        const auto run = corvale::test::runProcess({fs::read_symlink("/proc/self/exe").string()});
        EXPECT_EQ(run.status, 0) << mode << ": " << run.err;
        const auto inhibit = nextCall();
        ASSERT_EQ(inhibit.size(), 4u) << mode;
        EXPECT_EQ(inhibit[0], "Inhibit") << mode;
        EXPECT_EQ(nextCall(), (std::vector<std::string>{"UnInhibit", inhibit[3]})) << mode;
    }
}

TEST_F(DesktopServicesTest, theFileManagerIsHandedURIs) {
    startServices({"filemanager"});
    connect();
    const auto first = writeFile("Pictures/a b.png", "x");
    const auto second = writeFile("Pictures/Été/ü #1.png", "x");
    sys::NSWorkspace::shared().activateFileViewerSelectingURLs(
        {URL::fileURLWithPath(first.string()), URL::fileURLWithPath(second.string())});
    const auto folder = home() / "Pictures";
    // Made as a directory URL, so base ends in '/' and the file names append to it.
    const std::string base = URL::fileURLWithPath(folder.string(), true).absoluteString();
    // The startup id is empty and each URI is percent-encoded: a space as %20, "É" as %C3%89, "#"
    // as %23.
    EXPECT_EQ(nextCall(), (std::vector<std::string>{"ShowItems", "", base + "a%20b.png", base + "%C3%89t%C3%A9/%C3%BC%20%231.png"}));

    EXPECT_TRUE(sys::NSWorkspace::shared().selectFile(std::nullopt, folder.string()));
    EXPECT_EQ(nextCall(), (std::vector<std::string>{"ShowFolders", "", base}));
    EXPECT_TRUE(integration->recorder()->openedURLs().empty()) << "no folder opened beside the file manager";
}

TEST_F(DesktopServicesTest, withoutAFileManagerTheFolderIsOpened) {
    // No recorder runs, so FileManager1 has no owner on this bus and the folder is opened through
    // the recording integration.
    connect();
    const auto file = writeFile("Pictures/a b.png", "x");
    sys::NSWorkspace::shared().activateFileViewerSelectingURLs({URL::fileURLWithPath(file.string())});
    EXPECT_EQ(integration->recorder()->openedURLs(),
              std::vector<URL>{URL::fileURLWithPath((home() / "Pictures").string(), true)});
}

TEST_F(DesktopServicesTest, thePortalsColourSchemeIsPublishedAsTheGlobalStyle) {
    struct Case {
        const char* label;
        std::vector<std::string> services;
        std::optional<std::string> gtkTheme;
        bool dark;
    };
    // portal:1 is dark and portal:2 light; portal:0 falls back to GTK_THEME, where a ":dark"
    // suffix means dark; portal:none with portal-theme offers only the portal's theme name.
    const Case cases[] = {
        {"prefers dark", {"portal:1"}, std::nullopt, true},
        {"prefers dark, plain answer", {"portal-plain:1"}, std::nullopt, true},
        {"prefers light over a dark theme", {"portal:2"}, "Adwaita:dark", false},
        {"no preference: the theme's name", {"portal:0"}, "Adwaita:dark", true},
        {"no preference, light theme", {"portal:0"}, "Adwaita", false},
        {"no preference, nothing known", {"portal:0"}, std::nullopt, false},
        {"the portal's GTK theme", {"portal:none", "portal-theme:Yaru-dark"}, std::nullopt, true},
        {"no portal: the theme's name", {}, "Adwaita:dark", true},
        {"no portal, nothing known", {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        corvale::test::ScopedEnvironment scope;
        scope.set("GTK_THEME", c.gtkTheme);
        // Ends the previous case's recorder, so a case without services really has none on the
        // bus.
        recorder.reset();
        if (!c.services.empty()) startServices(c.services);
        auto services = connect();
        // The opposite of the expected value is published first, so the checks below see what
        // publishAppearance wrote rather than a leftover.
        sys::SystemAppearance::publish(!c.dark);
        services->publishAppearance();
        auto style = sys::UserDefaults::standard().stringForKey("AppleInterfaceStyle");
        // Dark is published as "Dark" under AppleInterfaceStyle; light leaves no value there.
        EXPECT_EQ(style, c.dark ? std::optional<std::string>("Dark") : std::nullopt) << c.label;
        EXPECT_EQ(sys::SystemAppearance::isDark(), c.dark) << c.label;
    }
}

TEST_F(DesktopServicesTest, aChangeOfSchemeIsPublishedAgain) {
    startServices({"portal:2"});
    auto services = connect();
    // What the desktop integration paints its widgets with hears each change too.
    std::vector<bool> heard;
    // The callback hears the current value once (light, from portal:2) and then each change, which
    // gives {false, true, false}.
    services->publishAppearance([&](bool dark) { heard.push_back(dark); });
    EXPECT_FALSE(sys::SystemAppearance::isDark());
    // The recorder emits SettingChanged; the signal arrives only when Qt's event loop runs, so the
    // wait below processes events.
    recorder->writeLine("scheme 1");
    EXPECT_TRUE(processEventsUntil([] { return sys::SystemAppearance::isDark(); }));
    recorder->writeLine("scheme 2");
    EXPECT_TRUE(processEventsUntil([] { return !sys::SystemAppearance::isDark(); }));
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
}

// Neither a bus nor a service behind a name may hold the caller: every answer is neutral and
// none waits for a time-out.
TEST_F(DesktopServicesTest, missingBusesAndServicesGiveNeutralAnswersAtOnce) {
    const auto file = writeFile("a.png", "x");
    struct Case {
        const char* label;
        std::string address;
        bool connected;
    };
    const Case cases[] = {
        {"no bus", "unix:path=" + (home() / "no-bus-here").string(), false},
        {"a bus without services", bus->address(), true},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        auto services = DesktopServices::connect(c.address);
        EXPECT_EQ(services->isConnected(), c.connected) << c.label;
        ::testing::internal::CaptureStderr();
        const auto authorization = services->notifications()->requestAuthorization();
        EXPECT_FALSE(authorization.granted) << c.label;
        EXPECT_NE(authorization.error, nullptr) << c.label;
        sys::DesktopNotification notification;
        notification.title = "Hello";
        EXPECT_FALSE(services->notifications()->post(notification)) << c.label;
        EXPECT_FALSE(services->powerAssertions()->inhibit("app", "why", sys::PowerAssertionKind::preventDisplaySleep))
            << c.label;
        // A cookie that was never handed out.
        EXPECT_FALSE(services->powerAssertions()->uninhibit(100)) << c.label;
        EXPECT_FALSE(services->fileViewer()->showItems({URL::fileURLWithPath(file.string())})) << c.label;
        EXPECT_FALSE(services->fileViewer()->showFolders({URL::fileURLWithPath(home().string(), true)})) << c.label;
        EXPECT_EQ(services->appearance()->prefersDarkAppearance(), std::nullopt) << c.label;
        services->publishAppearance();
        const auto log = ::testing::internal::GetCapturedStderr();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // The whole round of calls must finish within 1.5 s, well below a D-Bus call's time-out.
        EXPECT_LT(elapsed, std::chrono::milliseconds(1500)) << c.label << ": a call waited for its time-out";
        EXPECT_NE(log.find("notifications: cannot show \"Hello\""), std::string::npos) << log;
        EXPECT_NE(log.find("power: cannot keep the desktop awake for \"why\""), std::string::npos) << log;
        EXPECT_FALSE(sys::SystemAppearance::isDark());
    }
}

}  // namespace
