// The kit resource bundle as the build assembles it: every text the kit looks up is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/foundation/KitAlertTexts.h"
#include "CorvaleKit/foundation/MyAppsId.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/StringsTable.h"
#include "System/Foundation/URL.h"

namespace {

using sys::StringsTable;

// Path of the bundle the build produces; CORVALE_BUILD_DIR comes from the build, so these tests
// read the built output, not the source tables.
const std::string kBundle = std::string(CORVALE_BUILD_DIR) + "/CorvaleKit_CorvaleKit.bundle";

// Collects every key the kit looks up. The X-macro lists expand CORVALE_COLLECT once per key, and
// each catalogue product adds its subtitle and features keys. A fixed list follows for texts that
// neither source covers.
std::vector<std::string> kitKeys() {
    std::vector<std::string> keys;
// #key stringifies the bare identifier, so the table's keys must be spelled exactly like the
// identifiers in the key lists.
#define CORVALE_COLLECT(key) keys.push_back(#key);
    CORVALE_KTEXT_KEYS(CORVALE_COLLECT)
    CORVALE_KIT_ALERT_TEXT_KEYS(CORVALE_COLLECT)
#undef CORVALE_COLLECT
    for (const auto id : corvale::MyAppsId::allCases()) {
        // unset is not a product and has no subtitle or features text, so it adds no keys.
        if (id == corvale::MyAppsId::unset) continue;
        keys.push_back(id.subtitleKey());
        keys.push_back(id.featuresKey());
    }
    // The promotion panel's own texts and the relative times of the date helpers.
    for (const char* key : {"maTextTorvaneApps", "maTextLetMeSee", "maTextConnectMeOnTwitter",
                            "maTextDearUsers", "maTextMyPrinciple", "maTextDownload", "Just now",
                            "%d minutes ago", "%d hours ago"})
        keys.push_back(key);
    return keys;
}

// Reads and parses one language's Localizable.strings. A parse error is a non-fatal failure naming
// the file, and the entries are still returned, so the calling test goes on and reports what is
// missing.
StringsTable::Entries table(const std::string& language) {
    const auto path = kBundle + "/" + language + ".lproj/Localizable.strings";
    const auto data = sys::Data::contentsOf(sys::URL::fileURLWithPath(path));
    const auto result = StringsTable::parse(data.stringView());
    EXPECT_FALSE(result.error) << path << ": " << *result.error;
    return result.entries;
}

TEST(KitBundle, isABundleWithEnglishAsItsDevelopmentLanguage) {
    const auto bundle = sys::Bundle::at(sys::URL::fileURLWithPath(kBundle, true));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->developmentLocalization(), "en");
    const auto languages = bundle->localizations();
    EXPECT_NE(std::find(languages.begin(), languages.end(), "en"), languages.end());
    EXPECT_NE(std::find(languages.begin(), languages.end(), "de"), languages.end());
}

// ASSERT stops at the first missing key rather than failing the empty check on end(). A present
// key still needs a non-empty text.
TEST(KitBundle, theEnglishTableHasATextForEveryKey) {
    const auto english = table("en");
    for (const auto& key : kitKeys()) {
        const auto it = english.find(key);
        ASSERT_NE(it, english.end()) << key;
        EXPECT_FALSE(it->second.empty()) << key;
    }
    // Compares one text by value, which catches a table that has every key but wrong texts.
    EXPECT_EQ(english.at("sysOK"), "OK");
}

// German need not be complete. Only the listed system texts are required, but any key German has
// must also exist in English and have a non-empty text.
TEST(KitBundle, theGermanTableCoversWhatTheApplicationShows) {
    const auto english = table("en");
    const auto german = table("de");
    for (const char* key : {"sysEdit", "sysSelectAll", "sysCut", "sysCopy", "sysPaste", "sysUndo",
                            "sysRedo", "sysDelete", "sysOK", "sysCancel", "sysFeatures",
                            "sysCheckForUpdates", "sysError", "sysWarnning", "sysAreYouSure"})
        EXPECT_TRUE(german.count(key)) << key;
    for (const auto& [key, text] : german) {
        EXPECT_TRUE(english.count(key)) << key << " has no English text";
        EXPECT_FALSE(text.empty()) << key;
    }
    // Format texts keep their placeholders.
    EXPECT_NE(german.at("%d hours ago").find("%d"), std::string::npos);
}

}  // namespace
