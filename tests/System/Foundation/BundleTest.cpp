/*
 * Checks Bundle against fixture folders and folders built in a temporary home. It covers reading
 * Info.plist keys and the standard subfolder URLs, and falling back to an empty dictionary with
 * one logged line when Info.plist is missing or broken. It also covers choosing resources and
 * string tables by the user's language, taken from environment variables or the AppleLanguages
 * default, and finding the main bundle from the running executable. BundleTest clears locale
 * variables and resets user defaults around each test, so a language comes only from what the test
 * sets. Main-bundle detection runs a copy of this test executable, which the static probe hook
 * turns into a reporter before any test starts.
 */
#include "System/Foundation/Bundle.h"

#include <gtest/gtest.h>

#include <sstream>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "System/Foundation/UserDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempHome.h"

using sys::Bundle;
using sys::PlistArray;
using sys::PropertyList;
using sys::URL;

namespace {

// When started as a probe (see probeMainBundle), this executable prints what it takes for its
// main bundle and exits before any test runs.
int runAsProbeIfAsked() {
    // Runs during static initialisation, before the test runner starts; without the variable it
    // returns and the tests run normally.
    if (!std::getenv("CORVALE_BUNDLE_PROBE")) return 0;
    Bundle& main = Bundle::main();
    std::cout << main.bundleURL().path() << "\n"
              << main.bundleIdentifier().value_or("-") << "\n"
              << (main.executableURL() ? main.executableURL()->path() : "-") << "\n"
              << (main.resourceURL() ? main.resourceURL()->path() : "-") << "\n";
    std::cout.flush();
    // _Exit ends the process at once, with no tests and no static destructors, so the output holds
    // only the four lines in the order probeMainBundle reads them.
    std::_Exit(0);
}
// Initialising a namespace-scope constant forces the probe check to run when the executable loads.
const int probeExit = runAsProbeIfAsked();

std::filesystem::path fixtureBundle(const std::string& name) {
    return corvale::test::fixture("Foundation/" + name);
}

std::shared_ptr<Bundle> openFixture(const std::string& name) {
    return Bundle::at(URL::fileURLWithPath(fixtureBundle(name).string(), true));
}

class BundleTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Clears every variable the language lookup reads, so the machine's own locale cannot
        // change which localization a test sees.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            env.set(name, std::nullopt);
        // Resetting both before and after keeps an AppleLanguages value set by one test from
        // reaching the next.
        sys::UserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        sys::UserDefaults::resetStandardUserDefaults();
        TempHome::TearDown();
    }
    corvale::test::ScopedEnvironment env;
};

TEST_F(BundleTest, readsAnApplicationBundle) {
    auto bundle = openFixture("Sample.app");
    ASSERT_TRUE(bundle);
    auto root = fixtureBundle("Sample.app").string();
    // bundleURL is the folder passed to Bundle::at, and the other URLs sit at fixed Contents/
    // subpaths of an application bundle.
    EXPECT_EQ(bundle->bundleURL().path(), root);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.example.Sample");
    EXPECT_EQ(bundle->resourceURL()->path(), root + "/Contents/Resources");
    EXPECT_EQ(bundle->executableURL()->path(), root + "/Contents/MacOS/Sample");
    EXPECT_EQ(bundle->builtInPlugInsURL()->path(), root + "/Contents/PlugIns");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"),
              PropertyList("2.4.1"));
    EXPECT_EQ(bundle->infoDictionary().at("CFBundleDisplayName"), PropertyList("Sample Viewer"));
    // A key absent from the dictionary gives an empty optional, not an error.
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey("Absent").has_value());
    EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"de", "en"}));
    EXPECT_EQ(bundle->developmentLocalization(), "en");
}

TEST_F(BundleTest, aMissingOrBrokenInfoPlistGivesAnEmptyDictionaryAndOneLine) {
    for (const char* name : {"NoInfo.app", "Broken.app"}) {
        SCOPED_TRACE(name);
        // Stderr is captured only around opening, so the line counted is the one logged while
        // reading Info.plist.
        testing::internal::CaptureStderr();
        auto bundle = openFixture(name);
        std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(bundle);
        EXPECT_NE(errors.find("Info.plist"), std::string::npos) << errors;
        // Exactly one line is logged, and it names Info.plist.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_TRUE(bundle->infoDictionary().empty());
        EXPECT_FALSE(bundle->bundleIdentifier().has_value());
        EXPECT_FALSE(bundle->executableURL().has_value());
        // Without a usable Info.plist the development localization falls back to en, and resources
        // are still found.
        EXPECT_EQ(bundle->developmentLocalization(), "en");
        EXPECT_TRUE(bundle->urlForResource("readme", "txt").has_value());
    }
}

TEST_F(BundleTest, aFlatBundleKeepsItsResourcesInItsOwnFolder) {
    auto bundle = openFixture("Flat.bundle");
    ASSERT_TRUE(bundle);
    // The flat bundle's resource folder is the bundle folder itself, and its development
    // localization is fr rather than the en fallback.
    EXPECT_EQ(bundle->resourceURL()->path(), fixtureBundle("Flat.bundle").string());
    EXPECT_EQ(bundle->bundleIdentifier(), "com.example.Flat");
    EXPECT_EQ(bundle->developmentLocalization(), "fr");
    EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"en", "fr"}));
    EXPECT_EQ(bundle->urlForResource("logo", "svg")->path(),
              fixtureBundle("Flat.bundle/logo.svg").string());
}

TEST_F(BundleTest, onlyFoldersAreBundles) {
    // A file, a missing folder and a non-file URL all give no bundle.
    EXPECT_FALSE(
        Bundle::at(URL::fileURLWithPath(fixtureBundle("Sample.app/Contents/Info.plist").string())));
    EXPECT_FALSE(Bundle::at(URL::fileURLWithPath((home() / "absent.bundle").string(), true)));
    EXPECT_FALSE(Bundle::at(*URL::string("https://example.com/x.bundle")));
    std::filesystem::create_directories(home() / "Plain");
    testing::internal::CaptureStderr();
    auto plain = Bundle::at(URL::fileURLWithPath((home() / "Plain").string(), true));
    // An existing folder is a bundle even without Info.plist, and unlike NoInfo.app nothing is
    // logged for it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // a plain folder needs no Info.plist
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->infoDictionary().empty());
}

TEST_F(BundleTest, resourcesAreFoundInTheUsersLanguageThenTheDevelopmentOne) {
    // Each case sets one language source and expects a path below Contents/Resources. A region or
    // encoding suffix such as de_DE.UTF-8 still selects de. An unsupported fr falls back to the
    // development language en, so a file present only in de.lproj is not found. Unlocalized files
    // at the top level and in Base.lproj are found, a name may carry its own extension, and an
    // empty name in Images matches a-first.txt.
    struct Case {
        const char* setting;  // an environment variable, or "AppleLanguages"
        const char* value;
        const char* name;
        const char* extension;
        const char* subdirectory;
        const char* expected;  // below Contents/Resources; "" for none
    } cases[] = {
        {"LANGUAGE", "de:en", "help", "txt", "", "de.lproj/help.txt"},
        {"LANG", "de_DE.UTF-8", "help", "txt", "", "de.lproj/help.txt"},
        {"LC_ALL", "de_AT.UTF-8", "only-german", "txt", "", "de.lproj/only-german.txt"},
        {"LANGUAGE", "fr", "help", "txt", "", "en.lproj/help.txt"},
        {"LANGUAGE", "fr", "only-german", "txt", "", ""},
        {"LANGUAGE", "en", "notes", "txt", "", "notes.txt"},
        {"LANGUAGE", "en", "notes.txt", "", "", "notes.txt"},
        {"LANGUAGE", "en", "layout", "txt", "", "Base.lproj/layout.txt"},
        {"LANGUAGE", "en", "a-first", "txt", "Images", "Images/a-first.txt"},
        {"LANGUAGE", "en", "", "txt", "Images", "Images/a-first.txt"},
        {"LANGUAGE", "en", "missing", "txt", "", ""},
        {"AppleLanguages", "de", "help", "txt", "", "de.lproj/help.txt"},
    };
    auto bundle = openFixture("Sample.app");
    auto resources = fixtureBundle("Sample.app/Contents/Resources").string() + "/";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "=" + c.value + " " + c.name + "." + c.extension);
        corvale::test::ScopedEnvironment scoped;
        // AppleLanguages is removed before every case so a value left by the previous case cannot
        // outrank the variable set now.
        sys::UserDefaults::standard().removeObjectForKey("AppleLanguages");
        if (std::string(c.setting) == "AppleLanguages") {
            // LANG is set to English so that getting German back shows the AppleLanguages default
            // outranks the environment.
            scoped.set("LANG", "en_US.UTF-8");
            sys::UserDefaults::standard().setObject(PlistArray{c.value}, "AppleLanguages");
        } else {
            scoped.set(c.setting, c.value);
        }
        auto url = bundle->urlForResource(c.name, c.extension, c.subdirectory);
        // An empty expected path means no URL should come back.
        if (std::string(c.expected).empty())
            EXPECT_FALSE(url.has_value());
        else
            EXPECT_EQ(url ? url->path() : "", resources + c.expected);
    }
    // Removed again so the value does not outlive this test in the shared standard defaults.
    sys::UserDefaults::standard().removeObjectForKey("AppleLanguages");
}

TEST_F(BundleTest, listsResourcesByExtension) {
    auto bundle = openFixture("Sample.app");
    env.set("LANGUAGE", "de");
    std::vector<std::string> names;
    // Restricted to the Images subfolder, the listing holds just its two .txt files.
    for (const auto& url : bundle->urlsForResources("txt", "Images"))
        names.push_back(url.lastPathComponent());
    EXPECT_EQ(names, (std::vector<std::string>{"a-first.txt", "b-second.txt"}));
    names.clear();
    for (const auto& url : bundle->urlsForResources("strings")) names.push_back(url.path());
    auto resources = fixtureBundle("Sample.app/Contents/Resources").string();
    // The German table first; the English one of the same name does not repeat it.
    EXPECT_EQ(names, (std::vector<std::string>{resources + "/de.lproj/Localizable.strings",
                                               resources + "/de.lproj/Menu.strings"}));
}

TEST_F(BundleTest, localizedStringsComeFromTheUsersTable) {
    struct Case {
        const char* bundle;
        const char* language;
        const char* key;
        const char* value;
        const char* table;
        const char* expected;
    } cases[] = {
        {"Sample.app", "de", "greeting", "", "", "Hallo"},
        {"Sample.app", "en", "greeting", "", "", "Hello"},
        {"Sample.app", "de", "farewell", "", "", "Goodbye"},
        {"Sample.app", "de", "menu.title", "", "Menu", "Datei"},
        {"Sample.app", "de", "absent", "Fallback", "", "Fallback"},
        {"Sample.app", "de", "absent", "", "", "absent"},
        {"Flat.bundle", "en", "title", "", "", "Title"},
        {"Flat.bundle", "ja", "title", "", "", "Titre"},
        {"NoInfo.app", "en", "anything", "", "", "anything"},
    };
    // Each case sets LANGUAGE, then opens the bundle with its logging captured and dropped. German
    // falls back to the English table for keys it lacks (farewell). A missing key returns the
    // given value, or the key itself when the value is empty. Flat.bundle answers Japanese from
    // its French development table, and a bundle with no tables returns the key.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + " " + c.language + " " + c.key);
        env.set("LANGUAGE", c.language);
        testing::internal::CaptureStderr();
        auto bundle = openFixture(c.bundle);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(bundle->localizedString(c.key, c.value, c.table), c.expected);
    }
}

TEST_F(BundleTest, preferredLocalizationsAreNeverEmpty) {
    env.set("LANGUAGE", "ja");
    // Japanese matches no localization, so the development language comes first.
    EXPECT_EQ(openFixture("Sample.app")->preferredLocalizations().front(), "en");
    testing::internal::CaptureStderr();
    auto bare = openFixture("NoInfo.app");
    testing::internal::GetCapturedStderr();
    // Without Info.plist or tables the list is just en, never empty.
    EXPECT_EQ(bare->preferredLocalizations(), std::vector<std::string>{"en"});
}

// Runs a copy of this executable placed at `relative` below the home and reads what it
// reports: bundle folder, identifier, executable, resource folder.
std::vector<std::string> probeMainBundle(const std::filesystem::path& exe) {
    // /proc/self/exe is the running test binary on Linux; the copy runs as its own process, so its
    // main bundle is derived from the copy's path.
    std::filesystem::create_directories(exe.parent_path());
    std::filesystem::copy_file("/proc/self/exe", exe);
    corvale::test::ScopedEnvironment scoped;
    // The variable switches the copy into probe mode, and the scoped setting keeps it out of the
    // rest of this test.
    scoped.set("CORVALE_BUNDLE_PROBE", "1");
    std::vector<std::string> lines;
    // Each output line is one probed value, so a crash or extra output shows up as a mismatch with
    // the expected four.
    std::istringstream out(corvale::test::runProcess({exe.string()}).out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

TEST_F(BundleTest, theMainBundleIsFoundFromTheRunningExecutable) {
    // Host.app is built under the temporary home with a minimal Info.plist, and the plug-in nested
    // inside it gets its own identifier.
    auto app = home() / "Host.app";
    std::filesystem::create_directories(app / "Contents/Resources");
    writeFile("Host.app/Contents/Info.plist",
              "<plist><dict><key>CFBundleIdentifier</key><string>com.example.Host</string>"
              "<key>CFBundleExecutable</key><string>Host</string></dict></plist>");
    auto appex = app / "Contents/PlugIns/Ext.appex";
    writeFile("Host.app/Contents/PlugIns/Ext.appex/Contents/Info.plist",
              "<plist><dict><key>CFBundleIdentifier</key><string>com.example.Host.Ext</string></"
              "dict></plist>");
    // An executable in Contents/MacOS belongs to the bundle two levels up, even when that bundle
    // sits inside another. A loose executable makes its own folder the bundle, with no identifier
    // ("-") and that same folder as its resource folder.
    struct Case {
        std::filesystem::path exe;
        std::vector<std::string> expected;
    } cases[] = {
        {app / "Contents/MacOS/Host",
         {app.string(), "com.example.Host", (app / "Contents/MacOS/Host").string(),
          (app / "Contents/Resources").string()}},
        {appex / "Contents/MacOS/Ext",
         {appex.string(), "com.example.Host.Ext", (appex / "Contents/MacOS/Ext").string(),
          (appex / "Contents/Resources").string()}},
        {home() / "tools/probe",
         {(home() / "tools").string(), "-", (home() / "tools/probe").string(),
          (home() / "tools").string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe.string());
        EXPECT_EQ(probeMainBundle(c.exe), c.expected);
    }
}

TEST_F(BundleTest, overridingTheMainBundleKeepsEarlierReferencesValid) {
    // The reference is taken before overriding and must still describe the old bundle afterwards,
    // so main() cannot replace the object it already handed out.
    Bundle& before = Bundle::main();
    auto beforePath = before.bundleURL().path();
    Bundle::overrideMainBundleForTesting(
        URL::fileURLWithPath(fixtureBundle("Sample.app").string(), true));
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "com.example.Sample");
    EXPECT_EQ(before.bundleURL().path(), beforePath);
    // Restoring the original path lets later tests see the real main bundle.
    Bundle::overrideMainBundleForTesting(URL::fileURLWithPath(beforePath, true));
    EXPECT_EQ(Bundle::main().bundleURL().path(), beforePath);
}

}  // namespace
