/*
 * Tests the strings-table parser on bytes in memory, and the localized lookup that reads tables
 * from a bundle's resource folders. Parameterized cases feed UTF-8, UTF-16 and property-list input
 * to StringsTable::parse. Each expects the entries read before any fault, plus a one-based error
 * line. A fixture builds a bundle with English, German and French tables in a fresh home and
 * clears the locale variables. It then checks where preferred languages come from, how
 * localizations match, how lookups fall back, and that each table file is read only once.
 */
#include "System/Foundation/StringsTable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/PropertyList.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/support/PropertyListBytes.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"

namespace {

using sys::StringsTable;
using Entries = StringsTable::Entries;

// Writes each UTF-16 code unit as a high and a low byte in the requested order, after an optional
// byte-order mark. Surrogate pairs in the literal pass through as two units, and a lone surrogate
// can be written on purpose.
std::string utf16(std::u16string_view text, bool bigEndian, bool mark) {
    std::string out;
    if (mark) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (bigEndian) out += {hi, lo};
        else out += {lo, hi};
    }
    return out;
}

struct ParseCase {
    const char* name;
    std::string bytes;
    // Expected even when a fault occurs: the entries parsed before it.
    Entries entries;
    std::size_t errorLine;  // 0: no error
};

// A failing case is reported by its name, not by a dump of its bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class StringsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StringsParse, readsEntriesUpToTheFirstFault) {
    const auto& c = GetParam();
    // A fault must come back inside the result, not as an exception.
    const auto result = StringsTable::parse(c.bytes);
    EXPECT_EQ(result.entries, c.entries);
    if (c.errorLine == 0) {
        // The message is streamed only when the expectation fails, which is exactly when error
        // holds a value.
        EXPECT_FALSE(result.error) << *result.error;
    } else {
        // ASSERT rather than EXPECT, because the lines below dereference error.
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.errorLine, c.errorLine) << *result.error;
        // The message must begin with "line N: ", using the same N as errorLine.
        EXPECT_TRUE(result.error->starts_with("line " + std::to_string(c.errorLine) + ": "))
            << *result.error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringsParse,
    ::testing::Values(
        ParseCase{"empty", "", {}, 0},
        ParseCase{"onlyComments", "/* a */\n// b\n", {}, 0},
        ParseCase{"plain", "\"a\" = \"b\";\n\"c\"=\"d\";", {{"a", "b"}, {"c", "d"}}, 0},
        ParseCase{"comments",
                  "/* header\n spans lines */\n\"a\" /* mid */ = // tail\n \"b\"; // end\n",
                  {{"a", "b"}},
                  0},
        ParseCase{"escapes",
                  R"("k" = "q\" b\\ n\n t\t r\r u\U00e9 l\u00E9 o\101 x\z s\'";)",
                  {{"k", "q\" b\\ n\n t\t r\r u\u00e9 l\u00e9 oA xz s'"}},
                  0},
        ParseCase{"surrogatePairEscape", R"("e" = "\UD83D\UDE00";)", {{"e", "\U0001F600"}}, 0},
        ParseCase{"bareWords", "key = value.1;\nother_key = \"x\";",
                  {{"key", "value.1"}, {"other_key", "x"}}, 0},
        ParseCase{"keyWithoutValue", "\"Same\";", {{"Same", "Same"}}, 0},
        ParseCase{"laterEntryWins", "\"a\" = \"1\"; \"a\" = \"2\";", {{"a", "2"}}, 0},
        ParseCase{"newlineInsideQuotes", "\"a\" = \"one\ntwo\";", {{"a", "one\ntwo"}}, 0},
        ParseCase{"utf8Text", "\"größe\" = \"サイズ 😀\";", {{"größe", "サイズ 😀"}}, 0},
        ParseCase{"utf8Mark", "\xEF\xBB\xBF\"a\" = \"b\";", {{"a", "b"}}, 0},
        ParseCase{"utf16LittleEndian", utf16(u"\"a\" = \"\u00e9\U0001F600\";", false, true),
                  {{"a", "\u00e9\U0001F600"}}, 0},
        ParseCase{"utf16BigEndian", utf16(u"/* c */ \"a\" = \"b\";", true, true), {{"a", "b"}}, 0},
        ParseCase{"utf16WithoutMark", utf16(u"\"a\" = \"b\";", false, false), {{"a", "b"}}, 0},
        ParseCase{"bracedDictionary", "{ \"a\" = \"b\"; c = d; }", {{"a", "b"}, {"c", "d"}}, 0},
        ParseCase{"xmlPropertyList",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>a</key><string>b</string><key>n</key><integer>1</integer></dict></plist>",
                  {{"a", "b"}},
                  0},
        // Faults: the entries before them stay, the line names the place.
        ParseCase{"missingSemicolon", "\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";", {{"a", "b"}}, 3},
        ParseCase{"missingValue", "\"a\" = \"b\";\n\"c\" = ;", {{"a", "b"}}, 2},
        ParseCase{"unterminatedString", "\"a\" = \"b\";\n\n\"c\" = \"d;\n", {{"a", "b"}}, 3},
        ParseCase{"unterminatedComment", "\"a\" = \"b\";\n/* open", {{"a", "b"}}, 2},
        ParseCase{"strayCharacter", "\"a\" = \"b\";\n# not a comment", {{"a", "b"}}, 2},
        ParseCase{"loneSurrogateEscape", "\"a\" = \"b\";\n\"c\" = \"\\UD83D\";", {{"a", "b"}}, 2},
        ParseCase{"invalidUTF8", "\"a\" = \"b\";\n\"c\" = \"\xC3\x28\";", {{"a", "b"}}, 2},
        ParseCase{"loneUTF16Surrogate", utf16(u"\"a\" = \"b\";\n\"c\" = \"\xD800\";", false, true),
                  {{"a", "b"}}, 2},
        ParseCase{"oddUTF16Length", utf16(u"\"a\" = \"b\";", false, true) + "x", {{"a", "b"}}, 1},
        ParseCase{"unclosedBrace", "{ \"a\" = \"b\";", {{"a", "b"}}, 1},
        ParseCase{"notADictionaryPropertyList",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", {}, 1},
        // Nesting that would exhaust the parser's stack is a fault of the whole list.
        ParseCase{"deeplyNestedXMLPropertyList", corvale::test::nestedXMLArrays(180000, false),
                  {}, 1},
        ParseCase{"deeplyNestedBinaryPropertyList",
                  corvale::test::nestedBinaryCollections(87500), {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A resource folder with strings tables, in a fresh home.
class StringsTableFiles : public corvale::test::TempHome {
protected:
    // Unsets the four locale variables so the host's settings cannot affect language choice. It
    // then lays out en, de and fr folders, a second German table, and a table outside any .lproj.
    // Finally it makes App.app the main bundle with en as its development region.
    void SetUp() override {
        TempHome::SetUp();
        env.set("LANGUAGE", std::nullopt);
        env.set("LC_ALL", std::nullopt);
        env.set("LC_MESSAGES", std::nullopt);
        env.set("LANG", std::nullopt);
        writeFile("App.app/Contents/Resources/en.lproj/Localizable.strings",
                  "\"hello\" = \"Hello\";\n\"onlyEnglish\" = \"English only\";\n\"empty\" = \"\";");
        writeFile("App.app/Contents/Resources/de.lproj/Localizable.strings", "\"hello\" = \"Hallo\";");
        writeFile("App.app/Contents/Resources/fr.lproj/Localizable.strings", "\"hello\" = \"Bonjour\";");
        writeFile("App.app/Contents/Resources/de.lproj/Menu.strings", "\"hello\" = \"Hallo, Menü\";");
        writeFile("App.app/Contents/Resources/Localizable.strings", "\"global\" = \"Everywhere\";");
        corvale::test::useMainBundle(home() / "App.app",
                                     corvale::test::bundleIdentifierEntry("com.example.strings") +
                                         "<key>CFBundleDevelopmentRegion</key><string>en</string>");
    }
    void TearDown() override {
        // Resets the standard defaults, so AppleLanguages written by one test does not carry into
        // the next.
        sys::UserDefaults::resetStandardUserDefaults();
        TempHome::TearDown();
    }

    // Looks up key in the main bundle. value is returned when no table has the key, and an empty
    // table name reads the Localizable tables.
    std::string text(const std::string& key, const std::string& value = "",
                     const std::string& table = "") {
        return sys::Bundle::main().localizedString(key, value, table);
    }

    corvale::test::ScopedEnvironment env;
};

TEST_F(StringsTableFiles, theUsersLanguageComesFromTheDefaultsBeforeTheEnvironment) {
    env.set("LANG", "fr_FR.UTF-8");
    // fr_FR.UTF-8 loses its encoding suffix and becomes fr-FR. Once AppleLanguages is set, it
    // replaces the environment completely, and de-CH falls back to the de table.
    EXPECT_EQ(StringsTable::preferredLanguages(), std::vector<std::string>{"fr-FR"});
    EXPECT_EQ(text("hello"), "Bonjour");

    sys::UserDefaults::standard().setObject(sys::PlistArray{"de-CH", "en"}, "AppleLanguages");
    EXPECT_EQ(StringsTable::preferredLanguages(), (std::vector<std::string>{"de-CH", "en"}));
    EXPECT_EQ(text("hello"), "Hallo");
}

TEST_F(StringsTableFiles, environmentVariablesAreReadInTheirOrder) {
    struct Case {
        std::optional<std::string> language, lcAll, lcMessages, lang;
        std::vector<std::string> expected;
    };
    // Precedence runs LANGUAGE, then LC_ALL, then LC_MESSAGES, then LANG. LANGUAGE is a colon
    // list, and LANG is appended after it. Modifiers such as @euro are dropped. C and POSIX name
    // no language and give an empty list, even when LANG is set.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
        {std::nullopt, std::nullopt, std::nullopt, "de_DE.UTF-8@euro", {"de-DE"}},
        {std::nullopt, std::nullopt, "fr_CA", "de_DE", {"fr-CA"}},
        {std::nullopt, "pt_BR.UTF-8", "fr_CA", "de_DE", {"pt-BR"}},
        {"sv:nb_NO", std::nullopt, std::nullopt, "de_DE.UTF-8", {"sv", "nb-NO", "de-DE"}},
        {std::nullopt, std::nullopt, std::nullopt, "C.UTF-8", {}},
        {std::nullopt, "POSIX", std::nullopt, "de_DE", {}},
    };
    for (const auto& c : cases) {
        env.set("LANGUAGE", c.language);
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        // Every case sets all four variables, so nothing lingers from the case before.
        EXPECT_EQ(StringsTable::preferredLanguages(), c.expected) << c.lang.value_or("-");
    }
}

TEST(StringsTableLanguages, preferredLocalizationsMatchTagsByLanguageScriptAndRegion) {
    struct Case {
        std::vector<std::string> available, preferences;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> common{"de", "en", "en-GB", "fr", "pt-BR", "pt-PT", "zh-Hans", "zh-Hant"};
    // Matching drops the region (de-CH to de, en_AU to en) and maps pt to pt-BR and zh-CN to
    // zh-Hans. It skips preferences that are not available, and falls back to the development
    // language, or else to the first available one. Old full-name folders still match.
    const Case cases[] = {
        {common, {"de-CH"}, {"de"}},
        {common, {"en-GB"}, {"en-GB"}},
        {common, {"en_AU"}, {"en"}},
        {common, {"pt"}, {"pt-BR"}},
        {common, {"pt-PT", "de"}, {"pt-PT", "de"}},
        {common, {"zh-CN"}, {"zh-Hans"}},
        {common, {"zh-Hant-TW"}, {"zh-Hant"}},
        {common, {"ja", "fr"}, {"fr"}},
        {common, {"ja"}, {"en"}},                          // the development localization
        {{"German", "English"}, {"de-DE"}, {"German"}},     // the old folder names
        {{"de", "fr"}, {"ja"}, {"de"}},                     // no development one: the first
        {{}, {"de"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringsTable::preferredLocalizations(c.available, c.preferences, "en"), c.expected)
            << ::testing::PrintToString(c.preferences);
}

TEST_F(StringsTableFiles, lookupFallsBackToTheDevelopmentLanguageThenTheKey) {
    env.set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(text("hello"), "Hallo");
    EXPECT_EQ(text("onlyEnglish"), "English only");     // not in the German table
    EXPECT_EQ(text("global"), "Everywhere");            // the table outside any .lproj
    EXPECT_EQ(text("missing"), "missing");              // no table has it: the key
    EXPECT_EQ(text("missing", "Fallback"), "Fallback"); // or the caller's value
    EXPECT_EQ(text("empty", "Fallback"), "");           // an empty text is still a text
    EXPECT_EQ(text("hello", "", "Menu"), "Hallo, Menü");
    EXPECT_EQ(text("hello", "", "NoSuchTable"), "hello");

    // No ja folder exists, so the development region's table answers.
    env.set("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(text("hello"), "Hello");
}

TEST_F(StringsTableFiles, aMalformedTableIsReportedAndKeepsItsEarlierEntries) {
    // A folder outside the bundle, loaded directly with an empty table name. The parse fault goes
    // to stderr with the file path and line number, and the entries read before it are still
    // returned.
    const auto resources = home() / "Broken";
    writeFile("Broken/en.lproj/Localizable.strings", "\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";");
    ::testing::internal::CaptureStderr();
    const auto entries = StringsTable::load(sys::URL::fileURLWithPath(resources.string()), "en", "");
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, (Entries{{"a", "1"}}));
    EXPECT_NE(log.find("Broken/en.lproj/Localizable.strings: line 3: expected ';'"), std::string::npos)
        << log;
}

TEST_F(StringsTableFiles, tablesAreReadOncePerFile) {
    const auto resources = sys::URL::fileURLWithPath((home() / "Once").string());
    const auto path = writeFile("Once/de.lproj/T.strings", "\"a\" = \"1\";");
    // The file is rewritten between two loads, yet the second load compares equal to the first and
    // still reads "1", so each file is parsed only once. A language with no folder gives nullptr.
    const auto first = StringsTable::load(resources, "de", "T");
    writeFile("Once/de.lproj/T.strings", "\"a\" = \"2\";");
    const auto second = StringsTable::load(resources, "de", "T");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->at("a"), "1");
    EXPECT_EQ(StringsTable::load(resources, "fr", "T"), nullptr);
}

}  // namespace
