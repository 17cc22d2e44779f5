/*
 * Checks the addresses that MacOSKit's settings and URL helpers hand to the workspace. handedBy
 * runs one call under a fresh RecordingPlatform and sorts what was recorded into settings
 * addresses and other opened URLs. Each case then asserts two things: the expected address went
 * through the settings route, and nothing went through the general URL route, or the other way
 * round.
 */
#include "CorvaleKit/platform/MacOSKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RecordingPlatform.h"
#include "tests/support/TempHome.h"

namespace {

using corvale::MacOSKit;
using sys::URL;

class MacOSKitSettingsTest : public corvale::test::TempHome {
protected:
    // What one call handed to the workspace: settings addresses and other URLs apart.
    struct Handed {
        // Both lists hold absoluteString forms, so they can be compared with plain strings.
        std::vector<std::string> settings, opened;
    };
    template <class Call>
    Handed handedBy(Call call) {
        // The platform exists only during the call, so each call's records start empty. They are
        // read before the platform is destroyed on return.
        corvale::test::RecordingPlatform platform;
        call();
        Handed handed;
        for (const auto& url : platform.services()->settingsAddresses()) handed.settings.push_back(url.absoluteString());
        for (const auto& url : platform.recorder()->openedURLs()) handed.opened.push_back(url.absoluteString());
        return handed;
    }
};

// Each fixed helper must hand exactly one settings address, its own, and open no other URL.
TEST_F(MacOSKitSettingsTest, everyLinkOpensItsOwnAddress) {
    struct Case {
        const char* name;
        // A plain function pointer accepts both the static members and the one captureless lambda
        // that supplies a pane name.
        void (*open)();
        const char* address;
    };
    const Case cases[] = {
        {"preference pane", [] { MacOSKit::openSystemPrefPane("Extensions"); },
         "file:///System/Library/PreferencePanes/Extensions.prefPane"},
        {"Finder extensions", MacOSKit::openSysPrefFinderExtension,
         "x-apple.systempreferences:com.apple.preferences.extensions"},
        {"extension items", MacOSKit::openExtensionItems,
         "x-apple.systempreferences:com.apple.LoginItems-Settings.extension?ExtensionItems"},
        {"files and folders", MacOSKit::openSysPrefFolderPrivacy,
         "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders"},
        {"screen recording", MacOSKit::openSysPrefScreenRecord,
         "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"},
        {"sharing extensions", MacOSKit::openSysPrefExtShare,
         "x-apple.systempreferences:com.apple.preferences.extensions?Sharing"},
        {"full disk access", MacOSKit::openSysPrefPrivacyAllFiles,
         "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"},
        {"microphone", MacOSKit::openSysPrefPrivacyMicrophone,
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"},
        {"camera", MacOSKit::openSysPrefPrivacyCamera,
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"},
        {"speech recognition", MacOSKit::openSysPrefPrivacySpeechRecognition,
         "x-apple.systempreferences:com.apple.preference.security?Privacy_SpeechRecognition"},
    };
    for (const auto& c : cases) {
        const auto handed = handedBy(c.open);
        EXPECT_EQ(handed.settings, std::vector<std::string>{c.address}) << c.name;
        EXPECT_TRUE(handed.opened.empty()) << c.name;
    }
}

// A deeplink that parses as a settings URL is passed on unchanged. Text that does not parse,
// including the empty string and a valid link with a trailing newline, falls back to the general
// security page. A valid URL of any other kind is opened as an ordinary link.
TEST_F(MacOSKitSettingsTest, aDeeplinkThatIsNoURLOpensTheGeneralSecurityPage) {
    const std::string general = "x-apple.systempreferences:com.apple.preference.security?General";
    struct Case {
        const char* link;
        std::vector<std::string> settings, opened;
    };
    const Case cases[] = {
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera",
         {"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"}, {}},
        {"not a link", {general}, {}},
        {"", {general}, {}},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera\n", {general}, {}},
        // A URL, only not one of the settings: handed over as any other link.
        {"https://example.com/help", {}, {"https://example.com/help"}},
    };
    for (const auto& c : cases) {
        const auto handed = handedBy([&] { MacOSKit::openSystemPrefPaneByDeeplink(c.link); });
        // The link is printed in quotes so the empty and newline cases can be told apart in a
        // failure message.
        EXPECT_EQ(handed.settings, c.settings) << '"' << c.link << '"';
        EXPECT_EQ(handed.opened, c.opened) << '"' << c.link << '"';
    }
}

// openUrl opens a valid URL through the ordinary route. For text that does not parse it does
// nothing at all, and unlike the deeplink helper it has no settings fallback.
TEST_F(MacOSKitSettingsTest, openUrlOpensWhatIsAURLAndNothingElse) {
    EXPECT_EQ(handedBy([] { MacOSKit::openUrl("https://example.com/a?b=c"); }).opened,
              std::vector<std::string>{"https://example.com/a?b=c"});
    // The three rejects are empty text, text with a space, and a byte that is not valid UTF-8.
    for (const char* text : {"", "two words", "https://example.com/\xff"}) {
        const auto handed = handedBy([&] { MacOSKit::openUrl(text); });
        EXPECT_TRUE(handed.opened.empty() && handed.settings.empty()) << text;
    }
}

}  // namespace
