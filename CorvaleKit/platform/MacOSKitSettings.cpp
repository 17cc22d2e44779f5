/*
 * Opens System Settings panes for MacOSKit in two ways: as a .prefPane bundle file under
 * /System/Library/PreferencePanes, or through x-apple.systempreferences deep links. Every deep
 * link goes through openUrl, which hands its text to openAsURL.
 */
#include "CorvaleKit/platform/MacOSKit.h"

#include "CorvaleKit/foundation/StringExt.h"
#include "System/AppKit/NSWorkspace.h"

namespace corvale {

namespace {

// The fallback target of openSystemPrefPaneByDeeplink.
constexpr const char* kSecurityGeneral = "x-apple.systempreferences:com.apple.preference.security?General";

}  // namespace

// name is the pane's file name without its extension: "Security" opens
// /System/Library/PreferencePanes/Security.prefPane, and whether that file exists is not checked.
void MacOSKit::openSystemPrefPane(const std::string& name) {
    sys::NSWorkspace::shared().open(
        sys::URL::fileURLWithPath("/System/Library/PreferencePanes/" + name + ".prefPane"));
}

void MacOSKit::openSysPrefFinderExtension() {
    openUrl("x-apple.systempreferences:com.apple.preferences.extensions");
}

void MacOSKit::openExtensionItems() {
    openUrl("x-apple.systempreferences:com.apple.LoginItems-Settings.extension?ExtensionItems");
}

void MacOSKit::openSysPrefFolderPrivacy() {
    openUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders");
}

void MacOSKit::openSysPrefScreenRecord() {
    openUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
}

void MacOSKit::openSysPrefExtShare() { openUrl("x-apple.systempreferences:com.apple.preferences.extensions?Sharing"); }

void MacOSKit::openSysPrefPrivacyAllFiles() {
    openUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
}

void MacOSKit::openSysPrefPrivacyMicrophone() {
    openUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone");
}

void MacOSKit::openSysPrefPrivacyCamera() {
    openUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_Camera");
}

void MacOSKit::openSysPrefPrivacySpeechRecognition() {
    openUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_SpeechRecognition");
}

// Text that does not parse as a URL falls back to the General tab of the security pane.
void MacOSKit::openSystemPrefPaneByDeeplink(std::string_view link) {
    openUrl(sys::URL::string(link) ? link : kSecurityGeneral);
}

// The single exit for every deep link in this file.
void MacOSKit::openUrl(std::string_view text) { openAsURL(text); }

}  // namespace corvale
