/*
 * Tests localized kit texts. Fixed texts resolve once in the user's language and keep that value,
 * the system-language lookup runs at every call, and text decorations only add to their input. The
 * kit resource bundle is searched across an ordered list of folders. The KTextTest suite builds a
 * small application in a per-process temporary folder, with a kit bundle holding English and
 * German tables, and makes it the main bundle. Each test then clears the other language variables,
 * sets LANG to German and resets user defaults. A process without the kit bundle is expected to
 * die with a message naming it.
 */
#include "CorvaleKit/foundation/KText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "CorvaleKit/foundation/KitAlertTexts.h"
#include "CorvaleKit/foundation/KitLocalizedString.h"
#include "CorvaleKit/foundation/MyAppsId.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"

namespace {

namespace fs = std::filesystem;
using corvale::KText;

// Creates the parent folders first, so callers can write deep paths in one step.
void write(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

// A development region of en makes English the fallback when the user's language table lacks a
// key.
std::string info(const std::string& identifier) {
    return corvale::test::infoPlist(corvale::test::bundleIdentifierEntry(identifier) +
                                    "<key>CFBundleDevelopmentRegion</key><string>en</string>");
}

// A kit resource bundle with an English and a German table; the English one lacks sysCancel
// and corvaleTextNewVersionAvaliable, the German one has only a few texts.
void writeKitBundle(const fs::path& bundle) {
    write(bundle / "Info.plist", info("com.example.kit.resources"));
    write(bundle / "en.lproj/Localizable.strings",
          "\"sysOK\" = \"Okay\";\n\"sysEdit\" = \"Edit\";\n\"sysCopy\" = \"Copy\";\n"
          "\"sysLang_German\" = \"German\";\n\"corvaleTextLater\" = \"Later\";\n"
          "\"maTextLumenoSubTitle\" = \"Images to the clipboard\";\n");
    write(bundle / "de.lproj/Localizable.strings",
          "\"sysOK\" = \"Gut\";\n\"sysEdit\" = \"Bearbeiten\";\n\"sysLang_German\" = \"Deutsch\";\n");
}

// Every test of this file runs in a process whose main bundle is a small application
// carrying the kit bundle in its resource folder.
class KTextTest : public corvale::test::TempHome {
protected:
    static void SetUpTestSuite() {
        // Named after the process id so test processes running at the same time do not share the
        // folder; freed in TearDownTestSuite.
        root_ = new fs::path(fs::temp_directory_path() / ("ktext-" + std::to_string(::getpid())));
        const auto app = *root_ / "Test.app/Contents";
        write(app / "Info.plist", info("com.example.ktext"));
        writeKitBundle(app / "Resources/CorvaleKit_CorvaleKit.bundle");
        // Done once per suite, before any text is first read, because fixed texts keep their first
        // value.
        sys::Bundle::overrideMainBundleForTesting(sys::URL::fileURLWithPath((*root_ / "Test.app").string()));
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*root_, ec);
        delete root_;
    }
    void SetUp() override {
        TempHome::SetUp();
        // Cleared so that LANG alone decides the language.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.set(name, std::nullopt);
        env.set("LANG", "de_DE.UTF-8");
        // Reset so that no stored preference carries over between tests.
        sys::UserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        sys::UserDefaults::resetStandardUserDefaults();
        TempHome::TearDown();
    }

    static fs::path* root_;
    corvale::test::ScopedEnvironment env;
};

fs::path* KTextTest::root_ = nullptr;

TEST_F(KTextTest, constantsResolveInTheUsersLanguageOnceAndKeepIt) {
    EXPECT_EQ(KText::sysOK(), "Gut");
    EXPECT_EQ(KText::sysCopy(), "Copy");      // no German text: the development language's
    EXPECT_EQ(KText::sysCancel(), "sysCancel");  // in no table: the key

    // Changing the language afterwards affects only texts that have not been read yet.
    env.set("LANG", "en_US.UTF-8");
    EXPECT_EQ(KText::sysOK(), "Gut");         // kept from the first read
    EXPECT_EQ(KText::sysEdit(), "Edit");      // first read now, in English
}

// Eight threads race on a first read and all must see the same text, here the key itself, since
// neither table has it.
TEST_F(KTextTest, concurrentFirstReadsAgree) {
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = KText::sysLanguage(); });
    for (auto& t : threads) t.join();
    for (const auto& text : seen) EXPECT_EQ(text, "sysLanguage");
}

TEST_F(KTextTest, getSysLangLooksUpAtEveryCall) {
    // The name is appended to sysLang_ to form the key. The language is taken at each call, so
    // after the switch to British English the English table answers.
    EXPECT_EQ(KText::getSysLang("German"), "Deutsch");
    env.set("LANG", "en_GB.UTF-8");
    EXPECT_EQ(KText::getSysLang("German"), "German");
    EXPECT_EQ(KText::getSysLang("german"), "sysLang_german");  // no case change
    // An empty name still forms the key sysLang_, which is found in no table and so comes back
    // itself.
    EXPECT_EQ(KText::getSysLang(""), "sysLang_");
}

TEST_F(KTextTest, theMenuSpacerIsSevenBlanksWithoutALookup) {
    EXPECT_EQ(KText::sysMenuSpacer(), "       ");
}

TEST_F(KTextTest, alertAndProductTextsResolveThroughTheKitBundle) {
    env.set("LANG", "en_US.UTF-8");
    EXPECT_EQ(corvale::corvaleTextLater(), "Later");
    // This key is missing from the English table, so the key itself comes back.
    EXPECT_EQ(corvale::corvaleTextNewVersionAvaliable(), "corvaleTextNewVersionAvaliable");
    EXPECT_EQ(corvale::MyAppsId(corvale::MyAppsId::lumeno).subtitleText(), "Images to the clipboard");
    EXPECT_EQ(corvale::MyAppsId(corvale::MyAppsId::quillet).featuresText(), "maTextQuilletFeatures");
    // The unset id gives an empty text rather than a key.
    EXPECT_EQ(corvale::MyAppsId(corvale::MyAppsId::unset).subtitleText(), "");
}

TEST(TextDecorations, addToTheTextAndChangeNothingElse) {
    struct Case {
        std::string (*decorate)(std::string_view);
        std::string text, expected;
    };
    // The colon and question mark are added directly. Ellipsis puts a space before the dots, even
    // for empty text. Each list prefix adds its number, a dot and a space, and keeps the text's
    // own blanks.
    const Case cases[] = {
        {corvale::colon, "", ":"},           {corvale::colon, " Name ", " Name :"},
        {corvale::question, "Why", "Why?"},  {corvale::ellipsis, "", " ..."},
        {corvale::ellipsis, "Wait", "Wait ..."}, {corvale::minus, "item", "- item"},
        {corvale::list1, "", "1. "},         {corvale::list2, "b", "2. b"},
        {corvale::list3, "c", "3. c"},       {corvale::list4, "d", "4. d"},
        {corvale::list5, "e", "5. e"},       {corvale::list6, "f", "6. f"},
        {corvale::list7, " g ", "7.  g "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decorate(c.text), c.expected) << c.text;
}

class KitBundleSearch : public corvale::test::TempHome {};

TEST_F(KitBundleSearch, theFoldersAreTriedInOrder) {
    const auto first = home() / "first", second = home() / "second", third = home() / "third";
    writeKitBundle(second / "CorvaleKit_CorvaleKit.bundle");
    writeKitBundle(third / "CorvaleKit_CorvaleKit.bundle");
    fs::create_directories(first);
    auto url = [](const fs::path& p) { return std::optional(sys::URL::fileURLWithPath(p.string(), true)); };

    // The first folder has no kit bundle, so the one in the second folder wins over the third.
    auto found = corvale::findKitBundle({url(first), url(second), url(third)});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bundleURL().path(), (second / "CorvaleKit_CorvaleKit.bundle").string());

    // Absent folders are skipped.
    found = corvale::findKitBundle({std::nullopt, std::nullopt, url(third)});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bundleURL().path(), (third / "CorvaleKit_CorvaleKit.bundle").string());

    // Gives no value when no folder holds the bundle, including a folder that does not exist.
    EXPECT_FALSE(corvale::findKitBundle({url(first), std::nullopt, url(home() / "nowhere")}));
}

TEST_F(KitBundleSearch, aBundleBesideTheMainBundlesResourcesIsFoundLast) {
    // The kit bundle only in the application's own folder, not in its resource folder.
    write(home() / "Other.app/Contents/Info.plist", info("com.example.other"));
    fs::create_directories(home() / "Other.app/Contents/Resources");
    writeKitBundle(home() / "Other.app/CorvaleKit_CorvaleKit.bundle");
    sys::Bundle::overrideMainBundleForTesting(sys::URL::fileURLWithPath((home() / "Other.app").string()));

    // Three slots are expected, the first being the main bundle's resource folder; the bundle
    // beside the application is found only through a later slot.
    const auto folders = corvale::kitBundleSearchFolders();
    ASSERT_EQ(folders.size(), 3u);
    ASSERT_TRUE(folders[0]);
    EXPECT_EQ(folders[0]->path(), (home() / "Other.app/Contents/Resources").string());
    const auto found = corvale::findKitBundle(folders);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bundleURL().path(), (home() / "Other.app/CorvaleKit_CorvaleKit.bundle").string());
}

TEST_F(KitBundleSearch, aProcessWithoutTheKitBundleStopsWithItsMessage) {
    // The threadsafe style runs the death statement in a freshly started child process rather than
    // a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    write(home() / "Bare.app/Contents/Info.plist", info("com.example.bare"));
    fs::create_directories(home() / "Bare.app/Contents/Resources");
    // The override is done inside the statement so it takes effect in the child that is expected
    // to die.
    EXPECT_DEATH(
        {
            sys::Bundle::overrideMainBundleForTesting(
                sys::URL::fileURLWithPath((home() / "Bare.app").string()));
            corvale::kitLocalizedString("sysOK");
        },
        "unable to find bundle named CorvaleKit_CorvaleKit");
}

}  // namespace
