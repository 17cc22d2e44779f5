/*
 * Tests small foundation helpers: bundle version texts, the preview check read from an environment
 * variable, errors built from a domain, code and description, and a thrown text error. Bundle
 * cases write an Info.plist into the temporary home and open a bundle on that folder. The
 * environment test saves the variable first and restores it at the end, so later tests see it
 * unchanged.
 */
#include "CorvaleKit/foundation/BundleExt.h"
#include "CorvaleKit/foundation/EnvironmentValuesExt.h"
#include "CorvaleKit/foundation/ErrorExt.h"
#include "CorvaleKit/foundation/TextError.h"

#include "tests/support/TempHome.h"

#include <cstdlib>

using corvale::test::TempHome;

namespace {

class BundleExt : public TempHome {
protected:
    // Writes name/Info.plist with the given dictionary entries inside a property-list wrapper,
    // then opens that folder as a bundle; callers check the result against null.
    std::shared_ptr<sys::Bundle> bundleWithInfo(const std::string& name,
                                                const std::string& entries) {
        writeFile(name + "/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                  "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                  "<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n");
        return sys::Bundle::at(sys::URL::fileURLWithPath((home() / name).string()));
    }
};

TEST_F(BundleExt, VersionTextsOnlyWhenTheyAreText) {
    struct Case {
        const char* name;
        std::string entries;
        std::optional<std::string> shortVersion, build;
    };
    // Each case gets its own folder named after it, so bundles never share an Info.plist. Only
    // string values count: numbers give no text, while an empty string stays an empty text rather
    // than no value.
    const Case cases[] = {
        {"both", "<key>CFBundleShortVersionString</key><string>2.4.1</string>"
                 "<key>CFBundleVersion</key><string>318</string>", "2.4.1", "318"},
        {"missing", "<key>CFBundleName</key><string>X</string>", std::nullopt, std::nullopt},
        {"numbers, not text", "<key>CFBundleShortVersionString</key><real>2.4</real>"
                              "<key>CFBundleVersion</key><integer>318</integer>",
         std::nullopt, std::nullopt},
        {"empty text", "<key>CFBundleVersion</key><string></string>", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bundle = bundleWithInfo(c.name, c.entries);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(corvale::shortVersionText(*bundle), c.shortVersion);
        EXPECT_EQ(corvale::buildVersionText(*bundle), c.build);
    }
    // A folder with no Info.plist at all still opens as a bundle and has no short version.
    std::filesystem::create_directories(home() / "bare");
    auto bare = sys::Bundle::at(sys::URL::fileURLWithPath((home() / "bare").string()));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(corvale::shortVersionText(*bare), std::nullopt);
}

TEST(EnvironmentExt, PreviewOnlyForExactlyOne) {
    const char* old = std::getenv("XCODE_RUNNING_FOR_PREVIEWS");
    // Copied into a string because the pointer getenv returns may not stay valid once setenv
    // changes the variable.
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    struct Case {
        const char* value;  // null: unset
        bool preview;
    };
    // Only the exact text "1" counts; "true", "0", empty and unset all answer false.
    for (const auto& c : {Case{"1", true}, Case{"true", false}, Case{"0", false}, Case{"", false},
                          Case{nullptr, false}}) {
        if (c.value) setenv("XCODE_RUNNING_FOR_PREVIEWS", c.value, 1);
        else unsetenv("XCODE_RUNNING_FOR_PREVIEWS");
        EXPECT_EQ(corvale::isPreview(), c.preview) << (c.value ? c.value : "(unset)");
    }
    if (saved) setenv("XCODE_RUNNING_FOR_PREVIEWS", saved->c_str(), 1);
    else unsetenv("XCODE_RUNNING_FOR_PREVIEWS");
}

TEST(ErrorExt, ErrorWithDomainCodeAndDescription) {
    // The description must also be the single entry in the user info, under the
    // localized-description key.
    auto error = corvale::nsError("com.torvane.test", 7, "The disk is full.");
    EXPECT_EQ(error.domain(), "com.torvane.test");
    EXPECT_EQ(error.code(), 7);
    EXPECT_EQ(error.localizedDescription(), "The disk is full.");
    EXPECT_EQ(error.userInfo(),
              (sys::Error::UserInfo{{sys::NSLocalizedDescriptionKey, "The disk is full."}}));
}

TEST(ErrorExt, ThrownTextIsItsOwnDescription) {
    try {
        // Caught as the base error type to show that a TextError is one, with the same text from
        // localizedDescription, what() and text().
        throw corvale::TextError("Nothing to paste");
    } catch (const sys::Error& e) {
        EXPECT_EQ(e.localizedDescription(), "Nothing to paste");
        EXPECT_STREQ(e.what(), "Nothing to paste");
        // A reference dynamic_cast throws std::bad_cast if the object is not a TextError, which
        // would fail the test.
        EXPECT_EQ(dynamic_cast<const corvale::TextError&>(e).text(), "Nothing to paste");
    }
}

}  // namespace
