#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/AppKit/NSEvent.h"
#include "System/AppKit/NSImage.h"
#include "System/Foundation/PropertyList.h"
#include "System/Foundation/URL.h"

namespace sys {
class NSWindow;
}

namespace corvale {

// The kit's class of static system operations: its standard dialogs, the System Settings
// links and the other system actions. It holds no state.
class MacOSKit {
public:
    MacOSKit() = delete;

    // Dialogs. Each alert is dressed light when the kit setting "color_scheme_light"
    // holds true and dark otherwise, whatever the system's look, and takes its button texts
    // from KText. Main thread only, except where "any thread" is said.
    //
    // The sheets without a callback print one line naming the response when they end
    // ("NSApplication.ModalResponse.alertFirstButtonReturn", ...). A callback is kept until
    // its sheet ends and runs on the main thread.

    // Information, asked from the main queue (any thread; returns at once).
    static void alert(const std::string& title, const std::string& msg);
    // Information, application-modal.
    static void alertInfo(const std::string& title, const std::string& msg);
    // Information, a sheet on `window`.
    static void alertInfo(sys::NSWindow& window, const std::string& title, const std::string& msg);
    // Critical, a sheet on `window`.
    static void alert(sys::NSWindow& window, const std::string& title, const std::string& msg);
    static void alert(sys::NSWindow& window, const std::string& title, const std::string& msg,
                      std::function<void()> callback);
    // The error's localized description as the message, asked from the main queue (any
    // thread; returns at once).
    static void alertError(const std::exception& err);
    // "Error" with the description below it, a sheet on `window` begun from the main queue
    // (any thread; returns at once).
    static void alertError(sys::NSWindow& window, const std::exception& err);
    static void alertError(sys::NSWindow& window, const std::exception& err, std::function<void()> callback);
    // Information without a message line, a sheet on the key window; nothing at all (the
    // callback never runs) when the application has no key window.
    static void alert(const std::string& msg, std::function<void()> callback);
    static void alertInfoCallback(const std::string& msg, std::function<void()> callback);

    // OK and Cancel. True unless Cancel (the second button) ended it; false, asking
    // nothing, when the application has no key window. Application-modal.
    static bool confirm(const std::string& msg);
    // The same as a sheet on the key window: `callback` runs unless Cancel ended it.
    static void confirm(const std::string& msg, std::function<void()> callback);
    // A warning with two buttons; true unless the second ended it. Application-modal.
    static bool confirm(const std::string& messageText, const std::string& informativeText,
                        const std::string& keyButtonText, const std::string& cancelButtonText);
    static bool confirmWarnning(const std::string& informativeText, const std::string& keyButtonText);
    static bool confirmAreYouSure(const std::string& informativeText, const std::string& keyButtonText);
    static bool confirmDel(const std::string& informativeText);
    // confirm(msg) with "Delete?".
    static bool confirmDel();

    // A one-line text field holding `defValue` below the texts, OK and Cancel. The field's
    // text when OK ended it (possibly empty), nullopt otherwise. Application-modal.
    static std::optional<std::string> promptInput(const std::string& title, const std::string& desc,
                                                  const std::string& defValue);

    // Settings links and system actions
    // --- System Settings pages and links, handed to the workspace; nothing reports whether
    // a page opened. The platform's settings addresses go to the desktop's settings handler.
    // The preference pane bundle /System/Library/PreferencePanes/<name>.prefPane.
    static void openSystemPrefPane(const std::string& name);
    static void openSysPrefFinderExtension();
    static void openExtensionItems();
    static void openSysPrefFolderPrivacy();
    static void openSysPrefScreenRecord();
    static void openSysPrefExtShare();
    static void openSysPrefPrivacyAllFiles();
    static void openSysPrefPrivacyMicrophone();
    static void openSysPrefPrivacyCamera();
    static void openSysPrefPrivacySpeechRecognition();
    // The link when it is a URL, else the security settings' General page.
    static void openSystemPrefPaneByDeeplink(std::string_view link);
    // Opens the URL of the text; text that is no URL opens nothing.
    static void openUrl(std::string_view text);

    // --- Applications. The installed application with the identifier, started with our
    // bundle's path as its one argument; nothing when none is installed.
    static void openApp(const std::string& bundleId);
    // Starts a new instance of our bundle and ends this process with status 0, whether or
    // not the new one started.
    [[noreturn]] static void relaunchAppOnLanguageChange();

    // --- The general pasteboard.
    // Its TIFF data as an image; null when it holds none or it is no image.
    static std::shared_ptr<sys::NSImage> pasteboardImage();
    // Replaces its contents with the image's PNG bytes.
    static void pasteImageToBoard(const sys::NSImage& nsImage);
    // Queued: texts written this way reach the pasteboard in order, half a second apart.
    static void pasteText2Clipboard(const std::string& text);
    // The lines of its texts that begin with "https" (in any case) as URLs; when there is
    // none, getClipboardFileURLS().
    static std::vector<sys::URL> getClipboardURLS();
    // Each item's file URL, in order.
    static std::vector<sys::URL> getClipboardFileURLS();

    // --- A notification with the default sound: a subtitle of one blank when
    // `isEmptySubTitle`, the body when not empty, the image when it can be attached (else
    // posted without it). Posted whether or not notifications are allowed; returns at once.
    static void sendNotification(const std::string& title, const std::string& body,
                                 const sys::PlistDictionary& userInfo, bool isEmptySubTitle,
                                 const std::optional<sys::URL>& imageURL);

    // --- Free-standing floating save panels; they return at once and do their work on the
    // main queue when the person has chosen. Write errors are printed.
    // Saves the text as UTF-8 under <fileName>.<fileType>.
    static void saveTextToFile(const std::string& text, const std::string& fileName,
                               const std::string& fileType, bool showInFinderOnFinish);
    // Copies the file to <fileName>.<its extension>, replacing what is there only once the
    // copy is whole; a failed copy is shown in an error alert.
    static void saveFileToFile(const sys::URL& sourceFile, const std::string& fileName,
                               bool showInFinderOnFinish);

    // --- Icons and system facts. Icons are null when there is nothing at the path.
    static std::shared_ptr<sys::NSImage> getAppIcon(const std::string& file);
    static std::shared_ptr<sys::NSImage> getAppIconByBundleID(const std::string& bundleID);
    static std::shared_ptr<sys::NSImage> getAppIconByApplication(const std::string& application);
    static int getCPUCount();
    // "modified keys: " with the held modifiers, then " keyCode: " and the key code.
    static std::string debugKeyPress(const sys::NSEvent& event);

    // --- Display sleep, one assertion per process. True when it was taken, false when the
    // desktop refused (display sleep then still counts as disabled), nullopt when already
    // disabled.
    static std::optional<bool> disableScreenSleep(const std::string& reason);
    // True when an assertion was let go; false when display sleep was not disabled.
    static bool enableScreenSleep();
};

}  // namespace corvale
