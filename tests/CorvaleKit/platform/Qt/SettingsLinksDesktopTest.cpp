#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CorvaleKit/platform/MacOSKit.h"
#include "tests/System/AppKit/Qt/DesktopFixture.h"
#include "tests/System/AppKit/Qt/ModalDialogs.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestBundle.h"

namespace {

namespace fs = std::filesystem;
using corvale::MacOSKit;

// The test program asks every desktop to record the addresses it is given; this one is made
// without that request, so settings addresses go where a user's run sends them.
struct WithoutRecording {
    WithoutRecording() { unsetenv("CORVALE_PLATFORM"); }
};
class UnrecordedDesktop : private WithoutRecording, public corvale::test::Scripted<sys::DesktopIntegration> {
public:
    UnrecordedDesktop() { setenv("CORVALE_PLATFORM", "recording", 1); }
};

// The kit's settings links on the desktop: each opens the desktop's own settings program
// (here stand-ins on PATH that write down how they were started), or says in an alert that
// there is none.
class SettingsLinksDesktopTest : public corvale::test::DesktopFixtureOf<UnrecordedDesktop> {
protected:
    // Puts a stand-in for each program in a folder of its own, which becomes the whole PATH.
    void install(const std::vector<std::string>& programs) {
        fs::remove_all(bin());
        fs::remove_all(records());
        fs::create_directories(bin());
        fs::create_directories(records());
        for (const auto& name : programs) {
            const auto path = bin() / name;
            // Shell built-ins only: PATH holds nothing else. The last line tells the file is whole.
            std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"${0##*/}\" \"$@\" end > '" << (records() / name).string() << "'\n";
            fs::permissions(path, fs::perms::owner_all);
        }
        environment_.set("PATH", bin().string());
    }
    // How the one program that ran was started: its name, then its arguments; empty until
    // it has written them all.
    std::vector<std::string> started() const {
        std::vector<std::string> lines;
        for (const auto& entry : fs::directory_iterator(records())) {
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        if (lines.empty() || lines.back() != "end") return {};
        lines.pop_back();
        return lines;
    }
    bool anyStarted() const { return !fs::is_empty(records()); }

    fs::path bin() const { return home() / "bin"; }
    fs::path records() const { return home() / "started"; }
    corvale::test::ScopedEnvironment environment_;
};

TEST_F(SettingsLinksDesktopTest, EachLinkOpensTheDesktopsOwnSettingsAtTheNearestPage) {
    struct Case {
        const char* label;
        const char* desktop;
        std::vector<std::string> installed;
        std::function<void()> open;
        std::vector<std::string> expected;  // the program and its arguments; empty: an alert
    };
    const Case cases[] = {
        {"GNOME, files and folders", "GNOME", {"gnome-control-center"}, MacOSKit::openSysPrefFolderPrivacy,
         {"gnome-control-center", "privacy"}},
        {"an Ubuntu session, camera", "ubuntu:GNOME", {"gnome-control-center", "systemsettings"},
         MacOSKit::openSysPrefPrivacyCamera, {"gnome-control-center", "privacy"}},
        {"KDE, microphone", "KDE", {"gnome-control-center", "systemsettings"}, MacOSKit::openSysPrefPrivacyMicrophone,
         {"systemsettings", "kcm_pulseaudio"}},
        {"KDE Plasma 5, the General page for a link that is no address", "KDE", {"systemsettings5"},
         [] { MacOSKit::openSystemPrefPaneByDeeplink("not a link"); }, {"systemsettings5"}},
        {"Xfce, screen recording", "XFCE", {"xfce4-settings-manager"}, MacOSKit::openSysPrefScreenRecord,
         {"xfce4-settings-manager"}},
        {"Cinnamon, speech recognition", "X-Cinnamon", {"cinnamon-settings"}, MacOSKit::openSysPrefPrivacySpeechRecognition,
         {"cinnamon-settings", "privacy"}},
        {"MATE, all files", "MATE", {"mate-control-center"}, MacOSKit::openSysPrefPrivacyAllFiles,
         {"mate-control-center"}},
        {"an unknown session: what is installed", "sway", {"xfce4-settings-manager"}, MacOSKit::openSysPrefPrivacyCamera,
         {"xfce4-settings-manager"}},
        {"the session's own not installed: another", "KDE", {"gnome-control-center"}, MacOSKit::openSysPrefPrivacyCamera,
         {"gnome-control-center", "privacy"}},
        {"none installed: an alert", "GNOME", {}, MacOSKit::openSysPrefPrivacyCamera, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        install(c.installed);
        environment_.set("XDG_CURRENT_DESKTOP", c.desktop);
        desktop().scripted().clear();
        c.open();
        if (c.expected.empty()) {
            ASSERT_EQ(desktop().scripted().alerts().size(), 1u);
            const auto alert = desktop().scripted().alerts()[0];
            EXPECT_EQ(alert.messageText, "No settings application was found");
            EXPECT_NE(alert.informativeText.find("Privacy: Camera"), std::string::npos) << alert.informativeText;
            EXPECT_FALSE(anyStarted());
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return !started().empty(); })) << "nothing was started";
        EXPECT_EQ(started(), c.expected);
        EXPECT_TRUE(desktop().scripted().alerts().empty());
    }
}

// The alert speaks the person's language: the application's strings tables as they ship.
TEST_F(SettingsLinksDesktopTest, TheAlertIsInThePersonsLanguage) {
    const auto app = home() / "Settings.app";
    const auto shipped = fs::path(CORVALE_FIXTURES_DIR) / ".." / ".." / "Lumeno" / "Resources";
    for (const char* language : {"en.lproj", "de.lproj"}) {
        fs::create_directories(app / "Contents/Resources" / language);
        fs::copy_file(shipped / language / "DesktopSettings.strings", app / "Contents/Resources" / language / "DesktopSettings.strings");
    }
    corvale::test::useMainBundle(app, corvale::test::bundleIdentifierEntry("com.torvane.SettingsLinksTest"));
    install({});
    struct Case {
        const char* locale;
        const char* message;
        const char* page;
        const char* button;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "Es wurde keine Einstellungsanwendung gefunden", "„Datenschutz: Mikrofon“", "OK"},
        {"en_US.UTF-8", "No settings application was found", "“Privacy: Microphone”", "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        corvale::test::ScopedLocale locale(c.locale, "UTC");
        desktop().scripted().clear();
        MacOSKit::openSysPrefPrivacyMicrophone();
        ASSERT_EQ(desktop().scripted().alerts().size(), 1u);
        const auto alert = desktop().scripted().alerts()[0];
        EXPECT_EQ(alert.messageText, c.message);
        EXPECT_NE(alert.informativeText.find(c.page), std::string::npos) << alert.informativeText;
        EXPECT_EQ(alert.buttons, std::vector<std::string>{c.button});
    }
    // The real dialog, in German, as the person sees it.
    corvale::test::ScopedLocale german("de_DE.UTF-8", "UTC");
    desktop().useRealDialogs(true);
    QString shown;
    corvale::test::whenModalShown([&shown](QWidget& dialog) {
        QTimer::singleShot(0, &dialog, [&shown, &dialog] {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) shown = box->text() + "\n" + box->informativeText();
            dialog.grab().save(QString::fromStdString(std::string(CORVALE_BUILD_DIR) + "/settings-alert-de.png"));
            for (auto* button : dialog.findChildren<QPushButton*>()) {
                if (button->text() == "OK") return button->click();
            }
        });
    });
    MacOSKit::openSysPrefPrivacyMicrophone();
    EXPECT_NE(shown.indexOf("Es wurde keine Einstellungsanwendung gefunden"), -1) << shown.toStdString();
    EXPECT_NE(shown.indexOf("Datenschutz: Mikrofon"), -1) << shown.toStdString();
    corvale::test::restoreMainBundle();
}

// The extension pages stay ours: the quick-action window opens, no settings program starts.
TEST_F(SettingsLinksDesktopTest, TheExtensionPagesOpenTheQuickActionWindowInstead) {
    install({"gnome-control-center"});
    environment_.set("XDG_CURRENT_DESKTOP", "GNOME");
    auto shownWindows = [] {
        int shown = 0;
        for (auto* widget : QApplication::topLevelWidgets()) shown += widget->isVisible() && widget->isWindow();
        return shown;
    };
    const int before = shownWindows();
    MacOSKit::openSysPrefFinderExtension();
    EXPECT_TRUE(waitFor([&] { return shownWindows() > before; }));
    QApplication::processEvents();
    EXPECT_FALSE(anyStarted());
    EXPECT_TRUE(desktop().scripted().alerts().empty());
    for (auto* widget : QApplication::topLevelWidgets()) widget->hide();
}

}  // namespace
