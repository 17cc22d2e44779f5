/*
 * Tests QuickActionSettings, which reads the quick actions of a plug-ins folder and pairs each
 * with switches for file manager hosts. rows() gives each action with its switches, setEnabled
 * turns one switch and returns either nullopt or a message for the user, and text() renders the
 * whole page. The first tests use the fixture's stub bundle. The later ones use the application
 * built under CORVALE_BUILD_DIR: they check its translated page and errors, and run its quick
 * action end to end through the Nautilus script and the pasteboard tool.
 */
#include "System/Extension/Hosts/QuickActionSettings.h"

#include <gtest/gtest.h>

#include "System/Extension/Hosts/FileManagerHosts.h"
#include "System/Foundation/FileSupport.h"
#include "tests/System/Extension/Hosts/HostsFixture.h"
#include "tests/support/RunProcess.h"

namespace {

using corvale::test::HostsFixture;
namespace fs = std::filesystem;

using QuickActionSettingsTest = HostsFixture;

// Only Nemo and Thunar get files under the fixture's system data folder, and the rows must list
// exactly these two, in that order.
TEST_F(QuickActionSettingsTest, SwitchesFollowTheFileManagersFoundAndWhatIsInstalled) {
    writeFile("system-data/nemo/actions/x", "");
    writeFile("system-data/Thunar/uca.xml", "<actions/>\n");
    sys::QuickActionSettings settings(plugIns_, sys::FileManagerHosts::all());

    // rows is a copy taken now. Later checks call settings.rows() again to see changes, while
    // rows[0] still supplies the action and host for later setEnabled calls.
    auto rows = settings.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].action.title, "Copy Images");
    EXPECT_EQ(rows[0].action.mimeTypes, (std::vector<std::string>{"image/*"}));
    ASSERT_EQ(rows[0].switches.size(), 2u);
    EXPECT_EQ(rows[0].switches[0].host->identifier(), "nemo");
    EXPECT_EQ(rows[0].switches[1].host->identifier(), "thunar");
    EXPECT_FALSE(rows[0].switches[0].on);

    EXPECT_EQ(settings.setEnabled(rows[0].action, *rows[0].switches[0].host, true), std::nullopt);
    EXPECT_TRUE(settings.rows()[0].switches[0].on);
    // The page is a heading, the action title indented by two spaces, then one line per switch
    // indented by four, as "[on|off] Name (identifier)".
    EXPECT_EQ(settings.text(), "Quick Actions\n  Copy Images\n    [on] Nemo (nemo)\n    [off] Thunar (thunar)\n");

    // A file manager that went away keeps its switch while a registration of ours is left.
    fs::remove_all(home() / "system-data/nemo");
    // Nemo's marker is gone, but our action file is still installed, so its switch remains.
    EXPECT_EQ(settings.rows()[0].switches.size(), 2u);
    EXPECT_EQ(settings.setEnabled(rows[0].action, *rows[0].switches[0].host, false), std::nullopt);
    // Once our file is removed nothing keeps Nemo, so only Thunar is shown.
    EXPECT_EQ(settings.text(), "Quick Actions\n  Copy Images\n    [off] Thunar (thunar)\n");
    EXPECT_FALSE(fs::exists(fs::path(sys::xdgDataHome()) / "nemo/actions/com.example.Stub.nemo_action"));
}

TEST_F(QuickActionSettingsTest, AFailedSwitchNamesTheActionTheFileManagerAndTheReason) {
    // A truncated actions file makes the install fail.
    writeFile(".config/Thunar/uca.xml", "<actions><action>");
    sys::QuickActionSettings settings(plugIns_, sys::FileManagerHosts::all());
    auto message = settings.setEnabled(action(), *sys::FileManagerHosts::withIdentifier("thunar"), true);
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("\"Copy Images\" could not be added to Thunar"), std::string::npos) << *message;
    EXPECT_NE(message->find("it was left as it is"), std::string::npos) << *message;
    // A failed switch must not rewrite the user's file.
    EXPECT_EQ(read(home() / ".config/Thunar/uca.xml"), "<actions><action>");
}

TEST_F(QuickActionSettingsTest, AnEmptyPlugInsFolderHasNothingToShow) {
    // A folder that does not exist yields no rows. The page states this instead of showing only a
    // heading.
    sys::QuickActionSettings settings((home() / "nowhere").string(), sys::FileManagerHosts::all());
    EXPECT_TRUE(settings.rows().empty());
    EXPECT_EQ(settings.text(), "Quick Actions\n  No quick actions are installed.\n");
}

// The built bundle's tables: the page and the tool read German in a German session, and
// name the file managers that would do when none is on the machine.
TEST_F(QuickActionSettingsTest, TheBuiltBundleShowsThePageInTheUsersLanguage) {
    const auto plugIns = (fs::path(CORVALE_BUILD_DIR) / "Lumeno.app/Contents/PlugIns").string();
    struct Case {
        const char* language;
        const char* text;
    };
    // The action title is translated as well ("Bilder kopieren"), not only the page text.
    const Case cases[] = {
        {"en", "Quick Actions\n  Copy Images\n    No file manager that offers quick actions was found. Quick actions "
               "work in these file managers: Files (Nautilus), Nemo, Dolphin, Thunar, Caja.\n"},
        {"de", "Schnellaktionen\n  Bilder kopieren\n    Es wurde kein Dateimanager gefunden, der Schnellaktionen "
               "anbietet. Schnellaktionen gibt es in diesen Dateimanagern: Dateien (Nautilus), Nemo, Dolphin, Thunar, "
               "Caja.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // A new QuickActionSettings is built after each change of LANGUAGE, so each case reads its
        // texts in that language.
        environment_.set("LANGUAGE", c.language);
        EXPECT_EQ(sys::QuickActionSettings(plugIns, sys::FileManagerHosts::all()).text(), c.text);
    }
}

// Why a switch failed is said in the user's language too, the file it concerns named as it is.
TEST_F(QuickActionSettingsTest, AFailedSwitchSaysWhyInTheUsersLanguage) {
    const auto plugIns = (fs::path(CORVALE_BUILD_DIR) / "Lumeno.app/Contents/PlugIns").string();
    // writeFile returns the file's path. The expected message must contain this path unchanged.
    const auto broken = writeFile(".config/Thunar/uca.xml", "<actions><action>");
    struct Case {
        const char* language;
        std::vector<std::string> says;
    };
    // Each message is checked in parts, and the reason only up to its opening parenthesis, since
    // the parser's detail after it is not fixed.
    const Case cases[] = {
        {"en", {"The quick action \"Copy Images\" could not be added to Thunar.", "Thunar's custom actions file \"" +
                                                                                     broken.string() + "\" could not be read ("}},
        {"de", {"Die Schnellaktion „Bilder kopieren“ konnte nicht zu Thunar hinzugefügt werden.",
                "Thunars Datei der eigenen Aktionen „" + broken.string() + "“ konnte nicht gelesen werden ("}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        environment_.set("LANGUAGE", c.language);
        const sys::QuickActionSettings settings(plugIns, sys::FileManagerHosts::all());
        // at(0) throws if the built bundle has no quick action, which ends the test instead of
        // reading past the end.
        auto message = settings.setEnabled(settings.rows().at(0).action, *sys::FileManagerHosts::withIdentifier("thunar"), true);
        ASSERT_TRUE(message);
        for (const auto& part : c.says) EXPECT_NE(message->find(part), std::string::npos) << *message;
    }
}

// The real quick action from the built bundle, started by Nautilus' script on a file whose
// name holds a blank, a newline and non-ASCII letters: the image reaches the pasteboard.
TEST_F(QuickActionSettingsTest, TheBuiltQuickActionRunsFromAFileManager) {
    const fs::path build = CORVALE_BUILD_DIR;
    auto actions = sys::QuickAction::inPlugInsFolder((build / "Lumeno.app/Contents/PlugIns").string());
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].identifier, "com.torvane.Lumeno.Rivelle");
    EXPECT_EQ(actions[0].title, "Copy Images");
    sys::QuickActionSettings settings((build / "Lumeno.app/Contents/PlugIns").string(), sys::FileManagerHosts::all());
    ASSERT_EQ(settings.setEnabled(actions[0], *sys::FileManagerHosts::withIdentifier("nautilus"), true), std::nullopt);

    // The name holds a non-ASCII letter, a blank and a newline, all of which the script must pass
    // on intact.
    const std::string name = "sn\xC3\xA4p shot\n1.png";
    const auto png = corvale::test::fixture("Rivelle/one.png");
    fs::copy_file(png, pictures_ / name);
    const auto script = fs::path(sys::xdgDataHome()) / "nautilus/scripts/Copy Images";
    // The working folder becomes Pictures and only the bare name is passed, so the script must
    // resolve it against its current folder. The previous folder is restored right after.
    const auto cwd = fs::current_path();
    fs::current_path(pictures_);
    auto run = corvale::test::runProcess({script.string(), name});
    fs::current_path(cwd);
    ASSERT_EQ(run.status, 0) << run.err;

    // The pasteboard tool reads back public.png, which must equal the fixture's bytes exactly.
    auto get = corvale::test::runProcess({(build / "System/AppKit/Tools/corvale-pasteboard").string(), "get", "public.png"});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, read(png));
}

}  // namespace
