/*
 * Drives the Qt quick-actions settings window end to end. Each test builds a QtQuickActionsPage
 * over a QuickActionSettings for a plug-ins folder, opens it from a settings URL, then checks the
 * window's widgets and the files its switches write. The fixture lays down one stub extension
 * whose preview label is "Copy Images", and data folders that make two file managers appear
 * installed. It also points the XDG variables and PATH into the temporary home, so nothing else on
 * the machine shows in the window. Switches are found by their visible text, so tests depend on
 * the host names the page shows.
 */
#include "System/AppKit/Qt/QtQuickActionsPage.h"

#include <QCheckBox>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <filesystem>

#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/QtWindowPeer.h"
#include "System/Extension/Hosts/FileManagerHosts.h"
#include "System/Foundation/FileSupport.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"
#include "tests/support/RunProcess.h"

namespace {

namespace fs = std::filesystem;

class QtQuickActionsPageTest : public corvale::test::DesktopFixture {
protected:
    void SetUp() override {
        // Base setup runs before any file is written under home().
        corvale::test::DesktopFixture::SetUp();
        // The stub extension's Info.plist. Its preview label, "Copy Images", becomes the group
        // title and the name of the script the tests look for. Its activation rule names
        // public.image.
        writeFile("App.app/Contents/PlugIns/Stub.appex/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.Stub</string>
<key>CFBundleExecutable</key><string>stub</string>
<key>NSExtension</key><dict><key>NSExtensionAttributes</key><dict>
<key>NSExtensionActivationRule</key><string>"public.image"</string>
<key>NSExtensionServiceFinderPreviewLabel</key><string>Copy Images</string>
</dict></dict>
</dict></plist>
)");
        // The bundle's named executable must exist; it gets owner read, write and execute bits
        // below.
        writeFile("App.app/Contents/PlugIns/Stub.appex/Contents/MacOS/stub", "#!/bin/sh\n");
        fs::permissions(home() / "App.app/Contents/PlugIns/Stub.appex/Contents/MacOS/stub", fs::perms::owner_all);
        // These empty files only create the Thunar and caja folders under system-data. With
        // XDG_DATA_DIRS pointing there, the page offers these two file managers and no others.
        // Removing system-data, as the last test does, leaves none.
        writeFile("system-data/Thunar/x", "");
        writeFile("system-data/caja/x", "");
        environment_.set("XDG_DATA_DIRS", (home() / "system-data").string());
        environment_.set("XDG_CONFIG_DIRS", (home() / "system-config").string());
        // Nor does a file manager installed on this machine.
        environment_.set("PATH", (home() / "bin").string());
    }
    // Settings over the stub's plug-ins folder with every known host. Each test builds its page
    // from a fresh one.
    sys::QuickActionSettings settings() const {
        return sys::QuickActionSettings((home() / "App.app/Contents/PlugIns").string(), sys::FileManagerHosts::all());
    }
    // The address most tests open the page with. The dereference relies on URL::string parsing it.
    static sys::URL extensionsPage() {
        return *sys::URL::string("x-apple.systempreferences:com.apple.preferences.extensions");
    }
    // Collects the text of every QLabel in the window, nested ones included, since findChildren
    // searches recursively.
    static QStringList labels(QWidget* window) {
        QStringList texts;
        for (auto* label : window->findChildren<QLabel*>()) texts << label->text();
        return texts;
    }
    // Returns the first checkbox whose text equals the host's name, or nullptr. Callers that click
    // without checking rely on that host being listed.
    static QCheckBox* box(QWidget* window, const QString& text) {
        for (auto* candidate : window->findChildren<QCheckBox*>())
            if (candidate->text() == text) return candidate;
        return nullptr;
    }

    corvale::test::ScopedEnvironment environment_;
};

TEST_F(QtQuickActionsPageTest, TheExtensionPagesShowTheQuickActionsWithASwitchPerFileManager) {
    sys::QtQuickActionsPage page(settings());
    // Each of these spellings opens the page. Opening it three times still leaves one window with
    // a single group, as checked below.
    for (const char* address : {"x-apple.systempreferences:com.apple.LoginItems-Settings.extension?ExtensionItems",
                                "x-apple.systempreferences:com.apple.preferences.extensions",
                                "file:///System/Library/PreferencePanes/Extensions.prefPane"}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(page.openSettings(*sys::URL::string(address)));
    }
    // An unrelated settings pane is refused, and the window opened above stays visible.
    EXPECT_FALSE(page.openSettings(*sys::URL::string(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera")));

    QWidget* window = page.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Quick Actions");
    auto groups = window->findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->title(), "Copy Images");
    QStringList names;
    // Names are in the window's child order, so Thunar must come before Caja.
    for (auto* candidate : window->findChildren<QCheckBox*>()) names << candidate->text();
    EXPECT_EQ(names, (QStringList{"Thunar", "Caja"}));

    // On registers the action, off takes exactly it away.
    const auto script = fs::path(sys::xdgConfigHome()) / "caja/scripts/Copy Images";
    // Clicking Caja writes a script named after the preview label into caja/scripts under the XDG
    // config home. The second click below deletes that same file.
    box(window, "Caja")->click();
    EXPECT_TRUE(fs::exists(script));
    EXPECT_TRUE(box(window, "Caja")->isChecked());
    // Opening the page again while it is open must re-read what is installed, so Caja comes back
    // checked.
    page.openSettings(*sys::URL::string("x-apple.systempreferences:com.apple.preferences.extensions"));
    EXPECT_TRUE(box(page.window(), "Caja")->isChecked()) << "shown again, the page reads what is installed";
    box(page.window(), "Caja")->click();
    EXPECT_FALSE(fs::exists(script));
    // Neither click raised an alert; the scripted desktop records every alert the page would show.
    EXPECT_TRUE(desktop().scripted().alerts().empty());
}

TEST_F(QtQuickActionsPageTest, ASwitchThatFailsGoesBackAndAnAlertSaysWhy) {
    // A uca.xml cut off mid-element makes turning Thunar on fail. The box must then return to
    // unchecked, and exactly one alert must name the file.
    writeFile(".config/Thunar/uca.xml", "<actions><action>");
    sys::QtQuickActionsPage page(settings());
    ASSERT_TRUE(page.openSettings(*sys::URL::string("x-apple.systempreferences:com.apple.preferences.extensions")));
    auto* thunar = box(page.window(), "Thunar");
    ASSERT_TRUE(thunar);
    thunar->click();
    EXPECT_FALSE(thunar->isChecked());
    auto alerts = desktop().scripted().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "The quick action could not be turned on.");
    EXPECT_NE(alerts[0].informativeText.find("uca.xml"), std::string::npos) << alerts[0].informativeText;
}

// The window opens over the application's own, wide enough that its title is never cut, in
// the user's language; the tool's list and the window say the same.
TEST_F(QtQuickActionsPageTest, OpensCentredOnTheApplicationsWindowInTheUsersLanguage) {
    // Uses the plug-ins built with the application rather than the stub, so the action's label
    // appears in each case's language.
    const std::string builtPlugIns = std::string(CORVALE_BUILD_DIR) + "/Lumeno.app/Contents/PlugIns";
    struct Case {
        const char* language;
        QString title, action, intro;
    };
    const Case cases[] = {
        {"en", "Quick Actions", "Copy Images", "Choose the file managers"},
        {"de", "Schnellaktionen", "Bilder kopieren", "Wählen Sie die Dateimanager"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // LANGUAGE is set before the page is built; each case builds its own owner window and
        // page.
        environment_.set("LANGUAGE", c.language);
        // Away from the screen's centre, and with room around it on the screen.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The owner takes 70% by 80% of the available area, with its top-left placed at a quarter
        // across and nine tenths of the height. For example, on a 1280 by 1024 area it is 896 by
        // 819.2. Its centre is then away from the screen's centre, so a page centred on the screen
        // would fail the distance check below.
        auto owner = sys::NSWindow::make(sys::NSRect{{0, 0}, {area.width() * 0.7, area.height() * 0.8}},
                                         sys::NSWindowStyleMask::titled | sys::NSWindowStyleMask::closable);
        owner->setFrameTopLeftPoint(sys::NSPoint{area.width() * 0.25, area.height() * 0.9});
        owner->makeKeyAndOrderFront();
        QWidget* ownerWidget = sys::QtWindowPeer::widgetOf(*owner);
        ASSERT_TRUE(ownerWidget);

        sys::QtQuickActionsPage page(sys::QuickActionSettings(builtPlugIns, sys::FileManagerHosts::all()));
        ASSERT_TRUE(page.openSettings(extensionsPage()));
        QWidget* window = page.window();
        EXPECT_EQ(window->windowTitle(), c.title);
        const auto groups = window->findChildren<QGroupBox*>();
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0]->title(), c.action);
        EXPECT_TRUE(labels(window).filter(c.intro).size() == 1) << labels(window).join("|").toStdString();

        // The width must leave 150 pixels beyond the title's text width in the application font.
        // Neither side may be smaller than the layout's minimum size hint.
        EXPECT_GE(window->width(), QFontMetrics(QApplication::font()).horizontalAdvance(c.title) + 150);
        EXPECT_GE(window->width(), window->minimumSizeHint().width());
        EXPECT_GE(window->height(), window->minimumSizeHint().height());
        // Within the frame's own border, which the platform adds once the window is shown.
        EXPECT_LE((window->frameGeometry().center() - ownerWidget->frameGeometry().center()).manhattanLength(), 8)
            << "centred on the application's window";
        // The owner is closed and pending events are processed, so the next language starts
        // without this case's owner window.
        owner->close();
        QApplication::processEvents();
    }
}

// What another process turns (the command-line tool here) shows in the open window, and what
// the window turns stays turned; nothing is rebuilt under the person's pointer.
TEST_F(QtQuickActionsPageTest, TheOpenWindowFollowsWhatAnotherProcessTurns) {
    sys::QtQuickActionsPage page(settings());
    ASSERT_TRUE(page.openSettings(extensionsPage()));
    // QPointer goes null if the checkbox is destroyed. The check after the loop therefore proves
    // the window updated this same widget rather than rebuilding it.
    QPointer<QCheckBox> caja = box(page.window(), "Caja");
    ASSERT_TRUE(caja);
    ASSERT_FALSE(caja->isChecked());
    const std::string plugIns = (home() / "App.app/Contents/PlugIns").string();
    // The command-line tool, run as a separate process on the same plug-ins folder, turns Caja on,
    // off, then on again. Each time, the open window must follow within waitFor's bound.
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        auto run = corvale::test::runProcess({CORVALE_QUICK_ACTIONS_TOOL, "--plug-ins", plugIns, on ? "on" : "off", "caja"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(waitFor([&] { return caja && caja->isChecked() == on; })) << "the window shows it";
    }
    EXPECT_TRUE(caja) << "the same switch, updated in place";
    box(page.window(), "Thunar")->click();
    // Waits until the state folder path is non-empty and Thunar shows checked. The 200 ms that
    // follow give any reaction to the page's own write time to arrive and wrongly uncheck it.
    EXPECT_TRUE(waitFor([&] { return sys::QuickActionSettings::stateFolder().size() && box(page.window(), "Thunar")->isChecked(); }));
    QTest::qWait(200);
    EXPECT_TRUE(box(page.window(), "Thunar")->isChecked()) << "its own change does not undo it";
    // Reading the state does not touch its folder, or the window would read it again forever.
    auto* watcher = page.window()->findChild<QFileSystemWatcher*>();
    ASSERT_TRUE(watcher);
    QSignalSpy changes(watcher, &QFileSystemWatcher::directoryChanged);
    QTest::qWait(400);
    EXPECT_EQ(changes.count(), 0);
}

// With no file manager that takes quick actions, the window says which ones would.
TEST_F(QtQuickActionsPageTest, WithoutAFileManagerTheWindowNamesTheSupportedOnes) {
    // Without system-data no file manager is found. The page then shows no checkboxes and names
    // the supported ones in its labels instead.
    fs::remove_all(home() / "system-data");
    sys::QtQuickActionsPage page(settings());
    ASSERT_TRUE(page.openSettings(extensionsPage()));
    const auto text = labels(page.window()).join("\n");
    EXPECT_TRUE(page.window()->findChildren<QCheckBox*>().isEmpty());
    EXPECT_TRUE(text.contains("No file manager that offers quick actions was found.")) << text.toStdString();
    for (const char* name : {"Files (Nautilus)", "Nemo", "Dolphin", "Thunar", "Caja"})
        EXPECT_TRUE(text.contains(name)) << name;
    // The wrapped sentence is shown whole.
    for (auto* label : page.window()->findChildren<QLabel*>())
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
}

}  // namespace
