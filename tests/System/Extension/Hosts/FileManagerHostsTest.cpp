/*
 * Tests installing and removing one quick action for five file managers (nautilus, caja, nemo,
 * dolphin, thunar) under the fixture's home. For each, the first test reads the written
 * registration back, builds the argv the way that file manager would from a selection with awkward
 * names, runs it and compares what the program recorded with the selection. The other tests cover
 * names per language, leaving the user's own actions and folders byte for byte, a symlinked Thunar
 * file, failures that change nothing and carry a message, a "%" in the program's path, a Thunar
 * file started from the system's, and which file managers count as present. The fixture supplies
 * the action, the selection, the sandboxed home and the program run that records its arguments.
 */
#include <gtest/gtest.h>

#include <functional>
#include <pugixml.hpp>

#include "System/AppKit/DesktopEntry.h"
#include "System/Extension/Hosts/FileManagerHosts.h"
#include "System/Extension/Hosts/QuickActionRegistrations.h"
#include "System/Extension/Hosts/ThunarHost.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"
#include "tests/System/Extension/Hosts/HostsFixture.h"

namespace {

using corvale::test::HostsFixture;
namespace fs = std::filesystem;

using FileManagerHostsTest = HostsFixture;

// Maps each word through each and joins the results with single spaces, with no space before the
// first; an empty list gives "". With an identity mapping, {"a", "b c"} gives "a b c".
std::string joined(const std::vector<std::string>& words, const std::function<std::string(const std::string&)>& each) {
    std::string line;
    for (const auto& word : words) line += (line.empty() ? "" : " ") + each(word);
    return line;
}

// Replaces only the first occurrence of code. A missing code is reported as a test failure and the
// text comes back as it was; for example replaced("run %F", "%F", "x y") gives "run x y".
std::string replaced(std::string text, const std::string& code, const std::string& by) {
    auto at = text.find(code);
    EXPECT_NE(at, std::string::npos) << text;
    if (at != std::string::npos) text.replace(at, code.size(), by);
    return text;
}

// Each file manager's registration, read back from its file and run the way that file
// manager runs it, on names with blanks, newlines, quotes and non-ASCII letters.
struct Case {
    // The identifier handed to FileManagerHosts::withIdentifier.
    std::string host;
    // A function, not a path: kCases is a namespace-level constant built before any fixture sets
    // up its home, so the XDG folders are read only when a test calls it.
    std::function<fs::path()> file;
    // Whether the registration file must carry execute permission.
    bool executable;
    // What must be in the file: the MIME filter (or the image-files flag).
    std::string filter;
    // The argv the file manager starts, and the folder it starts it in.
    std::function<std::vector<std::string>(const HostsFixture&, const fs::path& file)> argv;
    // True runs the argv in pictures_ and checks that the program recorded that folder first;
    // false runs it in home() and the folder is not checked.
    bool inPictures;
    // What the program receives for each selected path.
    std::function<std::string(const std::string& path)> expected;
};

// Scripts get names relative to the folder, so "/x/Pictures/a b.png" is expected as "a b.png".
std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

const Case kCases[] = {
    {"nautilus", [] { return fs::path(sys::xdgDataHome()) / "nautilus/scripts/Copy Images"; }, true, "exec ",
     // Nautilus hands the names, relative to the folder, as separate arguments.
     [](const HostsFixture& fixture, const fs::path& file) {
         // The script itself is argv[0]; no shell is involved, so each name goes in as it is,
         // blanks and newlines included.
         std::vector<std::string> argv{file.string()};
         for (const auto& name : fixture.names()) argv.push_back(name);
         return argv;
     },
     true, baseName},
    {"caja", [] { return fs::path(sys::xdgConfigHome()) / "caja/scripts/Copy Images"; }, true, "exec ",
     // Caja quotes the names into one command line and splits it again.
     [](const HostsFixture&, const fs::path& file) {
         // Quoting each part and splitting the whole line again must give back the same words,
         // whatever the names hold.
         return HostsFixture::split(HostsFixture::shellQuote(file.string()) + " " + joined(HostsFixture::names(), HostsFixture::shellQuote));
     },
     true, baseName},
    {"nemo", [] { return fs::path(sys::xdgDataHome()) / "nemo/actions/com.example.Stub.nemo_action"; }, false,
     "Mimetypes=image/*;",
     // %U: each URI in the quotes Quote=double names, with what they need escaped.
     [](const HostsFixture& fixture, const fs::path& file) {
         // The expansion below wraps each URI in double quotes, which only matches Nemo's reading
         // if the action asks for Quote=double.
         const auto exec = HostsFixture::keyFileValue(file, "Nemo Action", "Exec");
         EXPECT_EQ(HostsFixture::keyFileValue(file, "Nemo Action", "Quote"), "double");
         auto quoted = [](const std::string& path) {
             // g_strescape writes quotes, backslashes, control characters and non-ASCII bytes as C
             // escapes; its result has to be released with g_free.
             gchar* escaped = g_strescape(HostsFixture::uri(path).c_str(), nullptr);
             std::string text = std::string("\"") + escaped + "\"";
             g_free(escaped);
             return text;
         };
         // The whole quoted list takes the place of the first %U, and splitting that line gives
         // the argv the program sees, with a URI where each path was.
         return HostsFixture::split(replaced(exec, "%U", joined(fixture.paths(), quoted)));
     },
     false, [](const std::string& path) { return HostsFixture::uri(path); }},
    {"dolphin", [] { return fs::path(sys::xdgDataHome()) / "kio/servicemenus/com.example.Stub.desktop"; }, true,
     "MimeType=image/*;",
     // The desktop-entry rules: the Exec line with %F standing for the paths.
     [](const HostsFixture& fixture, const fs::path& file) {
         const auto text = HostsFixture::read(file);
         // Cuts out the first line that starts with "Exec=" without its newline: from "...\nExec=a
         // %F\nName=x" it takes "Exec=a %F".
         const auto at = text.find("\nExec=");
         const auto line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
         // Wrapped in a minimal Application entry so the project's own desktop-entry parser
         // expands %F; a failed parse or expansion yields an empty argv, which the caller's
         // ASSERT_FALSE catches.
         auto entry = sys::DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=x\n" + line + "\n", file, "x");
         EXPECT_TRUE(entry);
         return entry ? entry->commandLine(fixture.paths()).value_or(std::vector<std::string>{})
                      : std::vector<std::string>{};
     },
     false, [](const std::string& path) { return path; }},
    {"thunar", [] { return fs::path(sys::xdgConfigHome()) / "Thunar/uca.xml"; }, false, "<image-files",
     // Thunar quotes each path of %F into the command and splits it.
     [](const HostsFixture& fixture, const fs::path& file) {
         pugi::xml_document document;
         EXPECT_TRUE(document.load_file(file.c_str()));
         auto action = document.child("actions").find_child_by_attribute("action", "", "");
         // Keeps the last action whose unique-id is the one the install writes, passing over any
         // other actions in the file.
         for (auto node : document.child("actions").children("action"))
             if (std::string(node.child_value("unique-id")) == "corvale-com.example.Stub") action = node;
         const std::string command = action.child_value("command");
         // Each path is shell-quoted into the place of the first %F before the command is split,
         // as the case comment describes for Thunar.
         return HostsFixture::split(
             replaced(command, "%F", joined(fixture.paths(), HostsFixture::shellQuote)));
     },
     false, [](const std::string& path) { return path; }},
};

TEST_F(FileManagerHostsTest, EachRegistrationStartsTheProgramWithTheSelectionIntact) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.host);
        auto host = sys::FileManagerHosts::withIdentifier(c.host);
        ASSERT_TRUE(host);
        // Each host is installed, checked, run and removed in turn, so a later case never sees an
        // earlier host's files.
        sys::QuickActionRegistrations::install(action(), *host);
        EXPECT_TRUE(sys::QuickActionRegistrations::isInstalled(action(), *host));

        const auto file = c.file();
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(isExecutable(file), c.executable);
        EXPECT_NE(read(file).find(c.filter), std::string::npos) << read(file);

        const auto argv = c.argv(*this, file);
        ASSERT_FALSE(argv.empty());
        const auto recorded = run(argv, c.inPictures ? pictures_ : home());
        // The program must receive "--" first, then one argument per selected path, in the
        // selection's order.
        std::vector<std::string> expected{"--"};
        for (const auto& path : paths()) expected.push_back(c.expected(path));
        ASSERT_FALSE(recorded.empty());
        if (c.inPictures) {
            EXPECT_EQ(recorded.front(), pictures_.string());
        }
        EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()), expected);

        sys::QuickActionRegistrations::remove(action(), *host);
        EXPECT_FALSE(sys::QuickActionRegistrations::isInstalled(action(), *host));
        EXPECT_FALSE(fs::exists(file)) << "nothing of the user's was there, so nothing is left";
    }
}

// A German session: each file manager shows the action's German name, in the way its format
// carries names per language; a format with one name takes the name of the session's language.
TEST_F(FileManagerHostsTest, EachFileManagerNamesTheActionInTheUsersLanguage) {
    // The preview label in German and English for the stub extension; writeFile takes paths
    // relative to home(), hence fs::relative.
    const auto resources = fs::path(plugIns_) / "Stub.appex/Contents/Resources";
    writeFile(fs::relative(resources / "de.lproj/InfoPlist.strings", home()),
              "\"NSExtensionServiceFinderPreviewLabel\" = \"Bilder kopieren\";\n");
    writeFile(fs::relative(resources / "en.lproj/InfoPlist.strings", home()),
              "\"NSExtensionServiceFinderPreviewLabel\" = \"Copy Images\";\n");
    // With LANGUAGE=de the action's title comes from de.lproj, while the untranslated title stays
    // the English one.
    environment_.set("LANGUAGE", "de");
    ASSERT_EQ(action().title, "Bilder kopieren");
    ASSERT_EQ(action().untranslatedTitle(), "Copy Images");

    // GLib's key files (Nemo) and KDE's desktop files read Name[de] for a German user.
    auto localeString = [](const fs::path& file, const char* group, const char* key, const char* language) {
        // GLib's locale lookup falls back to the plain key when the language has no entry; an
        // unreadable file or missing key gives "".
        GKeyFile* keys = g_key_file_new();
        std::string value;
        if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr))
            if (gchar* text = g_key_file_get_locale_string(keys, group, key, language, nullptr)) {
                value = text;
                g_free(text);
            }
        g_key_file_free(keys);
        return value;
    };
    struct Shown {
        std::string host;
        std::function<std::string(const char* language)> name;  // what the file manager shows
    };
    const Shown cases[] = {
        {"nautilus", [](const char*) { return fs::exists(fs::path(sys::xdgDataHome()) / "nautilus/scripts/Bilder kopieren") ? "Bilder kopieren" : "(none)"; }},
        {"caja", [](const char*) { return fs::exists(fs::path(sys::xdgConfigHome()) / "caja/scripts/Bilder kopieren") ? "Bilder kopieren" : "(none)"; }},
        {"nemo", [&](const char* language) {
             return localeString(fs::path(sys::xdgDataHome()) / "nemo/actions/com.example.Stub.nemo_action", "Nemo Action", "Name", language);
         }},
        {"dolphin", [&](const char* language) {
             return localeString(fs::path(sys::xdgDataHome()) / "kio/servicemenus/com.example.Stub.desktop", "Desktop Action runQuickAction", "Name", language);
         }},
        {"thunar", [](const char* language) {
             // Thunar takes the <name> whose xml:lang is the user's, else the plain one.
             pugi::xml_document document;
             document.load_file((fs::path(sys::xdgConfigHome()) / "Thunar/uca.xml").c_str());
             std::string plain, translated;
             // Names without xml:lang give the plain name; one whose xml:lang equals the language
             // gives the translation, which wins when present.
             for (auto name : document.child("actions").child("action").children("name")) {
                 if (!name.attribute("xml:lang")) {
                     plain = name.child_value();
                 } else if (std::string(name.attribute("xml:lang").value()) == language) {
                     translated = name.child_value();
                 }
             }
             return translated.empty() ? plain : translated;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        auto host = sys::FileManagerHosts::withIdentifier(c.host);
        sys::QuickActionRegistrations::install(action(), *host);
        EXPECT_EQ(c.name("de"), "Bilder kopieren");
        // Key files and Thunar's XML carry every translation, so a French user falls back to the
        // plain English name.
        if (c.host != "nautilus" && c.host != "caja") {
            EXPECT_EQ(c.name("fr"), "Copy Images") << "other languages";
        }
        sys::QuickActionRegistrations::remove(action(), *host);
    }
}

// The user's own actions beside ours: installing and removing leaves each byte of theirs.
TEST_F(FileManagerHostsTest, RemovalLeavesTheUsersOtherActionsUntouched) {
    // Tab indentation, an entity, empty elements and an XML comment: the byte comparison at the
    // end shows that removing ours did not rewrite any of them.
    const std::string thunarFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<actions>
<action>
	<icon>utilities-terminal</icon>
	<name>Open Terminal Here</name>
	<unique-id>1587645677470315-1</unique-id>
	<command>exo-open --working-directory %f --launch TerminalEmulator</command>
	<description>Example for a custom action &amp; a comment</description>
	<patterns>*</patterns>
	<startup-notify/>
	<directories/>
</action>
<!-- mine -->
</actions>
)";
    // One file of the user's in the folder where each host keeps its registrations; users.back()
    // is the Thunar file.
    const std::vector<fs::path> users{
        writeFile(".local/share/nautilus/scripts/My Script", "#!/bin/sh\necho mine\n"),
        writeFile(".config/caja/scripts/My Script", "#!/bin/sh\necho mine\n"),
        writeFile(".local/share/nemo/actions/mine.nemo_action", "[Nemo Action]\nName=Mine\nExec=mine %F\n"),
        writeFile(".local/share/kio/servicemenus/mine.desktop", "[Desktop Entry]\nType=Service\n"),
        writeFile(".config/Thunar/uca.xml", thunarFile),
    };
    std::vector<std::string> before;
    for (const auto& file : users) before.push_back(read(file));

    for (const auto& host : sys::FileManagerHosts::all()) sys::QuickActionRegistrations::install(action(), *host);
    // Thunar's actions share one file, so ours is merged into the user's rather than written
    // beside it.
    const auto merged = read(users.back());
    EXPECT_NE(merged.find("Open Terminal Here"), std::string::npos);
    EXPECT_NE(merged.find("corvale-com.example.Stub"), std::string::npos);
    // Installing twice keeps one entry of ours.
    sys::QuickActionRegistrations::install(action(), *sys::FileManagerHosts::withIdentifier("thunar"));
    const auto again = read(users.back());
    // Equal first and last positions, with the id found above, mean it occurs exactly once after
    // the second install.
    EXPECT_EQ(again.find("corvale-com.example.Stub"), again.rfind("corvale-com.example.Stub"));

    for (const auto& host : sys::FileManagerHosts::all()) sys::QuickActionRegistrations::remove(action(), *host);
    for (std::size_t i = 0; i < users.size(); ++i) EXPECT_EQ(read(users[i]), before[i]) << users[i];
    // Compares with the literal as well as the file's earlier contents, so the check does not rest
    // only on a read taken after the user files were written.
    EXPECT_EQ(read(users.back()), thunarFile);
}

// The folders an install made for its registration go with it when nothing else is in them;
// a folder that was there before the install, or that holds something of the user's, stays.
TEST_F(FileManagerHostsTest, RemovalTakesAwayTheFoldersTheInstallMadeAndOnlyThose) {
    // The outermost folder an install makes in an empty home.
    const std::pair<const char*, const char*> kMade[] = {{"nautilus", ".local/share/nautilus"},
                                                         {"caja", ".config/caja"},
                                                         {"nemo", ".local/share/nemo"},
                                                         {"dolphin", ".local/share/kio"},
                                                         {"thunar", ".config/Thunar"}};
    // Three rounds per host: a folder the install made goes; one that holds a file of the user's
    // stays; one that was there before the install stays.
    for (const auto& [identifier, made] : kMade) {
        SCOPED_TRACE(identifier);
        const auto& host = *sys::FileManagerHosts::withIdentifier(identifier);
        const auto folder = home() / made;

        sys::QuickActionRegistrations::install(action(), host);
        ASSERT_TRUE(fs::is_directory(folder));
        // Removing after a second install must still take the folder away, so the second install
        // must not count the first one's folder as already there.
        sys::QuickActionRegistrations::install(action(), host);  // again: the folders stay known as ours
        sys::QuickActionRegistrations::remove(action(), host);
        EXPECT_FALSE(fs::exists(folder));

        sys::QuickActionRegistrations::install(action(), host);
        writeFile(std::string(made) + "/mine", "mine");
        sys::QuickActionRegistrations::remove(action(), host);
        EXPECT_EQ(read(folder / "mine"), "mine");

        fs::remove(folder / "mine");
        sys::QuickActionRegistrations::install(action(), host);
        sys::QuickActionRegistrations::remove(action(), host);
        EXPECT_TRUE(fs::is_directory(folder)) << "there before the install";
        // Cleared so the next host starts without this host's folder.
        fs::remove_all(folder);
    }
}

// A custom-actions file kept with the user's dotfiles and linked into place stays linked.
TEST_F(FileManagerHostsTest, ALinkedThunarFileIsWrittenWhereItLives) {
    // The real file lives in a dotfiles folder and the Thunar path is only a symlink to it.
    const auto kept = writeFile("dotfiles/uca.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
    fs::create_directories(home() / ".config/Thunar");
    fs::create_symlink(kept, home() / ".config/Thunar/uca.xml");
    const auto thunar = sys::FileManagerHosts::withIdentifier("thunar");
    sys::QuickActionRegistrations::install(action(), *thunar);
    // Install must write through the link into the kept file rather than replace the link with a
    // regular file.
    EXPECT_TRUE(fs::is_symlink(home() / ".config/Thunar/uca.xml"));
    EXPECT_NE(read(kept).find("corvale-com.example.Stub"), std::string::npos);
    sys::QuickActionRegistrations::remove(action(), *thunar);
    EXPECT_TRUE(fs::is_symlink(home() / ".config/Thunar/uca.xml"));
    // Removal restores the kept file to its exact bytes and leaves the link in place.
    EXPECT_EQ(read(kept), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
}

TEST_F(FileManagerHostsTest, FailuresChangeNothingAndSaySo) {
    const auto thunar = sys::FileManagerHosts::withIdentifier("thunar");
    const auto nautilus = sys::FileManagerHosts::withIdentifier("nautilus");
    struct Failure {
        std::string label;
        std::function<fs::path()> prepare;  // the file that must stay as it is
        std::shared_ptr<const sys::FileManagerHost> host;
        std::string inMessage;
    };
    const Failure failures[] = {
        {"a malformed Thunar file", [&] { return writeFile(".config/Thunar/uca.xml", "<actions><action><name>x</actions>"); },
         thunar, "Thunar's custom actions file"},
        {"a Thunar file of something else", [&] { return writeFile(".config/Thunar/uca.xml", "<accels/>\n"); }, thunar,
         "not <actions>"},
        {"a script of the same name that is the user's",
         [&] { return writeFile(".local/share/nautilus/scripts/Copy Images", "#!/bin/sh\necho mine\n"); }, nautilus,
         "already exists and is not ours"},
        {"a scripts folder that cannot be made",
         [&] { return writeFile(".local/share/nautilus", "a file where the folder goes"); }, nautilus, "nautilus"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.label);
        const auto file = failure.prepare();
        const auto before = read(file);
        try {
            sys::QuickActionRegistrations::install(action(), *failure.host);
            // Reached only when install returns without throwing.
            ADD_FAILURE() << "installed";
        } catch (const sys::Error& error) {
            EXPECT_NE(error.localizedDescription().find(failure.inMessage), std::string::npos)
                << error.localizedDescription();
        }
        // A failed install must leave the prepared file as it was, not half-written.
        EXPECT_EQ(read(file), before);
        EXPECT_FALSE(sys::QuickActionRegistrations::isInstalled(action(), *failure.host));
        // Removes whatever this case left, a folder or a regular file, so the next case starts
        // from an empty home.
        fs::remove_all(home() / ".local/share/nautilus");
        fs::remove_all(home() / ".config/Thunar");
    }
}

// A "%" in the program's path would be read as a placeholder by the file managers that expand
// codes; scripts take any path.
TEST_F(FileManagerHostsTest, AProgramPathWithAPercentIsRefusedWhereItWouldBeAPlaceholder) {
    auto odd = action();
    // "%F" inside the path is the code that Thunar and the desktop-entry formats would expand.
    odd.executable = "/opt/100%F/stub";
    for (const auto& host : sys::FileManagerHosts::all()) {
        SCOPED_TRACE(host->identifier());
        // Script hosts run the file itself and expand no codes, so for them the path is accepted.
        const bool script = host->identifier() == "nautilus" || host->identifier() == "caja";
        try {
            sys::QuickActionRegistrations::install(odd, *host);
            EXPECT_TRUE(script);
        } catch (const sys::Error& error) {
            EXPECT_FALSE(script);
            EXPECT_NE(error.localizedDescription().find("has a \"%\" in its path"), std::string::npos);
        }
        // The action ends up installed exactly where install did not throw.
        EXPECT_EQ(sys::QuickActionRegistrations::isInstalled(odd, *host), script);
    }
    // A refused Thunar install must not even create an empty actions file.
    EXPECT_FALSE(fs::exists(sys::ThunarHost::actionsFile()));
}

// Without a file of the user's, Thunar shows the system's; ours joins them, and removing ours
// gives the user the system's file back.
TEST_F(FileManagerHostsTest, ANewThunarFileStartsFromTheSystemsDefaults) {
    // A system-wide Thunar file in the fixture's system config folder, with no file of the user's
    // yet.
    writeFile("system-config/Thunar/uca.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<name>Search</name>\n"
              "\t<unique-id>1-1</unique-id>\n\t<command>catfish %f</command>\n</action>\n</actions>\n");
    const auto thunar = sys::FileManagerHosts::withIdentifier("thunar");
    sys::QuickActionRegistrations::install(action(), *thunar);
    const auto file = sys::ThunarHost::actionsFile();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(read(file).find("<name>Search</name>"), std::string::npos);
    // The new user file starts as a copy of the system's action with ours added to it.
    EXPECT_NE(read(file).find("<name>Copy Images</name>"), std::string::npos);

    sys::QuickActionRegistrations::remove(action(), *thunar);
    // The file was made by the install from the system's, so removing ours deletes it and Thunar
    // shows the system's file again.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FileManagerHostsTest, FileManagersAreFoundByProgramOrDataFolder) {
    const auto bin = home() / "bin";
    // nemo is an executable on PATH, caja is a file without execute permission, and Thunar has
    // only a data folder; the relative entry in PATH adds nothing.
    writeFile("bin/nemo", "#!/bin/sh\n");
    fs::permissions(bin / "nemo", fs::perms::owner_all);
    writeFile("bin/caja", "not a program\n");
    writeFile("system-data/Thunar/uca.xml", "<actions/>\n");
    corvale::test::ScopedEnvironment path;
    path.set("PATH", "relative:" + bin.string());
    std::vector<std::string> present;
    for (const auto& host : sys::FileManagerHosts::all())
        if (host->isPresent()) present.push_back(host->identifier());
    // The order is that of FileManagerHosts::all(), since the loop keeps it.
    EXPECT_EQ(present, (std::vector<std::string>{"nemo", "thunar"}));
}

}  // namespace
