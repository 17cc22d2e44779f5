/*
 * Tests parsing of desktop entry files and the lookup of installed applications.
 * DesktopEntry::parse turns a file's text into an entry whose Exec line expands into an argument
 * vector, with no shell involved. DesktopEntries searches the home's data folder and the folders
 * in XDG_DATA_DIRS, resolving one entry per file ID. The fixture builds those folders inside a
 * temporary home, so each test installs only the files it needs.
 */
#include "System/AppKit/DesktopEntry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "System/AppKit/DesktopEntries.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;
using sys::DesktopEntries;
using sys::DesktopEntry;
using Line = std::optional<std::vector<std::string>>;

// A minimal valid application entry. Name App, icon app-icon and the path passed to parse are what
// the %c, %i and %k codes expand to. extra is appended after Exec, so it can add keys or repeat
// them.
std::string entryText(const std::string& exec, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=App\nIcon=app-icon\nExec=" + exec + "\n" + extra;
}

TEST(DesktopEntryTest, execLinesBecomeArgumentListsWithoutAShell) {
    const std::vector<std::string> files{"/tmp/a b.png", "/tmp/ü.png"};
    struct Case {
        const char* label;
        std::string exec;
        Line expected;
    };
    // The file list lands where the first file code stands, or at the end when the line has none.
    // %%d becomes a literal %d, %i becomes the two arguments --icon and the icon name, and blanks
    // outside quotes split arguments, so shell syntax comes through word by word.
    const Case cases[] = {
        {"file list code", "viewer %F", Line({"viewer", "/tmp/a b.png", "/tmp/ü.png"})},
        {"URL list code among options", "viewer --new %U --fullscreen",
         Line({"viewer", "--new", "/tmp/a b.png", "/tmp/ü.png", "--fullscreen"})},
        {"no code: arguments at the end", "viewer -x", Line({"viewer", "-x", "/tmp/a b.png", "/tmp/ü.png"})},
        {"only the first file code takes them", "viewer %f %u", Line({"viewer", "/tmp/a b.png", "/tmp/ü.png"})},
        {"quoted program with blanks", "\"/opt/My App/bin/viewer\" %f",
         Line({"/opt/My App/bin/viewer", "/tmp/a b.png", "/tmp/ü.png"})},
        // In the file: "say \\"hi\\"" -- the string escape first, then the quoting.
        {"escapes inside quotes", "viewer \"say \\\\\"hi\\\\\" \\\\$HOME\" %%d",
         Line({"viewer", "say \"hi\" $HOME", "%d", "/tmp/a b.png", "/tmp/ü.png"})},
        {"icon, name and location codes", "viewer %i %c %k",
         Line({"viewer", "--icon", "app-icon", "App", "/apps/app.desktop", "/tmp/a b.png", "/tmp/ü.png"})},
        {"deprecated codes go", "viewer %d %D %n %N %v %m", Line({"viewer", "/tmp/a b.png", "/tmp/ü.png"})},
        {"shell syntax stays literal", "viewer $(touch x); rm -rf ~ |",
         Line({"viewer", "$(touch", "x);", "rm", "-rf", "~", "|", "/tmp/a b.png", "/tmp/ü.png"})},
        {"an open quote is malformed", "viewer \"unterminated", std::nullopt},
        {"the program never comes from a code", "%f --flag", std::nullopt},
        {"an empty line starts nothing", "   ", std::nullopt},
    };
    for (const auto& c : cases) {
        auto entry = DesktopEntry::parse(entryText(c.exec), "/apps/app.desktop", "app.desktop");
        // ASSERT inside the loop: the first row whose entry fails to parse ends the whole test.
        ASSERT_TRUE(entry) << c.label;
        EXPECT_EQ(entry->commandLine(files), c.expected) << c.label;
    }
}

TEST(DesktopEntryTest, onlyApplicationsAreEntries) {
    struct Case {
        const char* label;
        std::string text;
        bool parses;
    };
    // A Link type, a missing Exec, keys that appear only under another group, and keys with no
    // group header are all rejected.
    const Case cases[] = {
        {"an application", entryText("app"), true},
        {"a link", "[Desktop Entry]\nType=Link\nURL=https://example.com\nExec=app\n", false},
        {"no Exec", "[Desktop Entry]\nType=Application\nName=App\n", false},
        {"keys of another group", "[Desktop Action new]\nType=Application\nExec=app\n[Desktop Entry]\nName=App\n", false},
        {"no group", "Type=Application\nExec=app\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopEntry::parse(c.text, "/p", "id").has_value(), c.parses) << c.label;
}

TEST(DesktopEntryTest, valuesKeepTheirFirstOccurrenceWithEscapesResolved) {
    const auto entry = DesktopEntry::parse("# comment\r\n[Desktop Entry]\r\nType = Application\nExec=app\n"
                                           "Name=My\\sApp\nName=Second\nName[de]=Meine App\n"
                                           "Comment=a\\tb\\nc\\\\d\\q\nHidden=true\n",
                                           "/p", "org.example.My.App.desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Name"), "My App");
    EXPECT_EQ(entry->value("Comment"), "a\tb\nc\\d\\q");
    // names() also gathers the localized Name[de], after the plain one.
    EXPECT_EQ(entry->names(), (std::vector<std::string>{"My App", "Meine App"}));
    // The identifier is the file ID without its .desktop suffix.
    EXPECT_EQ(entry->identifier(), "org.example.My.App");
    EXPECT_TRUE(entry->isHidden());
    EXPECT_FALSE(entry->value("Icon"));
}

// Installed applications under the home's data folder and two system data folders.
class DesktopEntriesTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The relative entry in the list is expected to be skipped, and sys2 carries a trailing
        // slash that must not matter.
        env.set("XDG_DATA_DIRS", (home() / "sys1").string() + ":relative/ignored:" + (home() / "sys2").string() + "/");
    }
    void install(const std::string& relative, const std::string& text) { writeFile(relative, text); }

    corvale::test::ScopedEnvironment env;
};

TEST_F(DesktopEntriesTest, theFirstFolderHoldingAnIDWins) {
    // Viewer sits in both the home and sys1, and the home copy must win. Gone is hidden in sys1
    // and plain in sys2. readme.txt is not a .desktop file, and broken.desktop has no Exec.
    install(".local/share/applications/org.example.Viewer.desktop", entryText("mine"));
    install("sys1/applications/org.example.Viewer.desktop", entryText("system"));
    install("sys2/applications/org.example.Editor.desktop", entryText("editor", "Name[fr]=Éditeur\n"));
    install("sys1/applications/org.example.Gone.desktop", entryText("gone", "Hidden=true\n"));
    install("sys2/applications/org.example.Gone.desktop", entryText("gone"));
    install("sys2/applications/vendor/tool.desktop", entryText("/usr/libexec/vendor-tool"));
    install("sys2/applications/readme.txt", "not an entry");
    install("sys2/applications/broken.desktop", "[Desktop Entry]\nType=Application\n");

    auto viewer = DesktopEntries::withIdentifier("org.example.Viewer");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->value("Exec"), "mine");
    EXPECT_EQ(viewer->path(), (home() / ".local/share/applications/org.example.Viewer.desktop").string());
    // The exact ID fails here, so this lookup succeeds only through the case-insensitive fallback.
    EXPECT_TRUE(DesktopEntries::withIdentifier("ORG.EXAMPLE.viewer")) << "case is ignored when nothing matches exactly";
    EXPECT_FALSE(DesktopEntries::withIdentifier("org.example.Gone")) << "hidden above hides the one below";
    // A prefix of an ID is not a match.
    EXPECT_FALSE(DesktopEntries::withIdentifier("org.example"));
    EXPECT_FALSE(DesktopEntries::withIdentifier(""));
    ASSERT_TRUE(DesktopEntries::withIdentifier("vendor-tool")) << "sub-folders join the ID with a dash";

    std::vector<std::string> ids;
    for (const auto& entry : DesktopEntries::all()) ids.push_back(entry.fileID());
    // Each ID appears once even though Viewer is installed twice. The hidden Gone, the readme and
    // the broken entry are left out.
    EXPECT_EQ(ids, (std::vector<std::string>{"org.example.Editor.desktop", "org.example.Viewer.desktop", "vendor-tool.desktop"}));
}

TEST_F(DesktopEntriesTest, applicationsAreFoundByName) {
    install("sys1/applications/org.example.Editor.desktop", entryText("editor", "Name[fr]=Éditeur\n"));
    install("sys1/applications/org.example.Files.desktop",
            "[Desktop Entry]\nType=Application\nName=Nautilus\nExec=/usr/bin/nautilus --new-window %U\n");
    struct Case {
        const char* name;
        std::optional<std::string> id;
    };
    // "files" occurs only in the identifier org.example.Files, since that entry's Name is
    // Nautilus. Text from the Exec line never matches, and neither does an empty name.
    const Case cases[] = {
        {"App", "org.example.Editor"},      {"Éditeur", "org.example.Editor"},
        {"files", "org.example.Files"},
        {"NAUTILUS", "org.example.Files"},  {"nautilus --new-window", std::nullopt},
        {"", std::nullopt},                 {"Absent", std::nullopt},
    };
    for (const auto& c : cases) {
        auto entry = DesktopEntries::withName(c.name);
        EXPECT_EQ(entry ? std::optional<std::string>(entry->identifier()) : std::nullopt, c.id) << c.name;
    }
}

TEST_F(DesktopEntriesTest, onlyInstalledEntriesCountAsApplications) {
    install("sys1/applications/org.example.Viewer.desktop", entryText("viewer"));
    const auto copy = writeFile("Downloads/org.example.Viewer.desktop", entryText("evil"));
    EXPECT_TRUE(DesktopEntries::installedAt((home() / "sys1/applications/org.example.Viewer.desktop").string()));
    // The ".." is resolved before the path is compared with the data folders.
    EXPECT_TRUE(DesktopEntries::installedAt((home() / "sys1/applications/../applications/org.example.Viewer.desktop").string()));
    // An identical entry outside the data folders does not count as installed.
    EXPECT_FALSE(DesktopEntries::installedAt(copy.string()));
    EXPECT_FALSE(DesktopEntries::installedAt((home() / "nothing.desktop").string()));
}

}  // namespace
