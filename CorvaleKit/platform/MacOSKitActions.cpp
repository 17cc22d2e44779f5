/*
 * Gathers app-level actions on macOS behind MacOSKit's static calls: launching apps and
 * relaunching this one, reading and writing the general pasteboard, posting user notifications,
 * saving text or files through a floating save panel, looking up application icons, describing key
 * presses, and holding or releasing a display-sleep assertion. Both save actions follow one path:
 * savePanel builds the panel, and beginSaving shows it without blocking and hands the chosen URL
 * to a closure. That closure either writes the text atomically or copies the file through
 * copyReplacing. The only shared state is the ScreenSleep singleton behind its mutex, which
 * disableScreenSleep and enableScreenSleep must be called in pairs to update.
 */
#include "CorvaleKit/platform/MacOSKit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>

#include "CorvaleKit/foundation/ErrorExt.h"
#include "CorvaleKit/foundation/URLFinderExt.h"
#include "CorvaleKit/platform/TextKit.h"
#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSPasteboard.h"
#include "System/AppKit/NSSavePanel.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/NSWorkspace.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/ProcessInfo.h"
#include "System/Foundation/SecureRandom.h"
#include "System/Services/IOPMAssertion.h"
#include "System/Services/UNUserNotificationCenter.h"

namespace corvale {

namespace {

// One write per line: the notification centre's answers print from its own queue, and must
// never land inside a line of the caller's.
void printLine(const std::string& line) { std::cout << (line + '\n') << std::flush; }

// The display-sleep assertion of the process: at most one held at a time.
struct ScreenSleep {
    // Held across each whole disable or enable call, so the flag, ID and result always change
    // together.
    std::mutex mutex;
    // Filled by createWithName and handed back to release; it keeps its last value after release.
    sys::IOPMAssertionID noSleepAssertionID = 0;
    // Result of the last create call, reset to 0 by enableScreenSleep.
    sys::IOReturn noSleepAssertionResult = 0;
    // False from any disable until the next enable, whether or not the system granted the
    // assertion.
    bool canScreenSleep = true;
};

// A function-local static: built on first use, with thread-safe initialisation from the language,
// and one instance per process.
ScreenSleep& screenSleep() {
    static ScreenSleep state;
    return state;
}

// A floating save panel proposing `name`.
std::shared_ptr<sys::NSSavePanel> savePanel(const std::string& name) {
    // Shared so that beginSaving's completion closure can keep the panel alive and read its url
    // after this function has returned.
    auto panel = std::make_shared<sys::NSSavePanel>();
    panel->level = sys::NSWindowLevel::floating;
    panel->canCreateDirectories = true;
    panel->showsTagField = false;
    panel->nameFieldStringValue = name;
    return panel;
}

// Shows the panel on its own; `save` gets the chosen file when the person chose one.
void beginSaving(const std::shared_ptr<sys::NSSavePanel>& panel, std::function<void(const sys::URL&)> save) {
    // The closure captures the panel itself, which keeps the panel alive until the completion
    // runs; save is moved into the closure.
    panel->begin([panel, save = std::move(save)](long response) {
        // Cancel, or any response other than OK, ends here without calling save.
        if (response != sys::NSApplication::ModalResponse::OK) return;
        // An OK with no URL also calls nothing.
        if (auto url = panel->url()) save(*url);
    });
}

// Copies `source` to `destination` through a temporary file beside the destination, which
// then takes its place: what was there is replaced only once the copy is whole, and a file
// saved onto itself survives.
void copyReplacing(const sys::URL& source, const sys::URL& destination) {
    const auto& files = sys::FileManager::defaultManager();
    // Not the atomic writers' temporary name: their sweep of unlocked temporaries would take a
    // copy still in flight (a copy holds no lock, and may be a folder).
    const auto temporary = destination.deletingLastPathComponent().appendingPathComponent(
        "." + destination.lastPathComponent() + ".copy-" + sys::SecureRandom::hex(6));
    // The whole copy goes to the temporary first, so an exception from copyItem leaves the
    // destination untouched and reaches the caller.
    files.copyItem(source, temporary);
    bool destinationIsFolder = false, copyIsFolder = false;
    // Only copyIsFolder is wanted here: it records whether the source was a folder.
    files.fileExists(temporary.path(), &copyIsFolder);
    // A rename replaces a file, not a folder nor a file by a folder.
    if (files.fileExists(destination.path(), &destinationIsFolder) && (destinationIsFolder || copyIsFolder)) {
        // A failed removal is ignored here, and the outcome is left to the rename.
        try {
            files.removeItem(destination);
        } catch (const sys::Error&) {
        }
    }
    // std::rename replaces an existing destination file in one step, so a reader sees either the
    // old file or the whole copy. Example: saving report.txt onto itself copies it to
    // ".report.txt.copy-" plus random hex, then renames that over report.txt.
    if (std::rename(temporary.path().c_str(), destination.path().c_str()) != 0) {
        // errno is saved before removeItem runs, because removeItem may change it.
        const int error = errno;
        try {
            // The leftover temporary is removed on a best-effort basis.
            files.removeItem(temporary);
        } catch (const sys::Error&) {
        }
        // Thrown as a sys::Error, which saveFileToFile catches and shows in an alert.
        throw sys::fileError(error, destination.path(), sys::FileOperation::copy);
    }
}

// True when any bit of flag is set in flags.
bool hasFlag(std::uint64_t flags, std::uint64_t flag) { return (flags & flag) != 0; }

// Null when the path is absent or nothing exists there; only then is the workspace skipped.
std::shared_ptr<sys::NSImage> iconOfExisting(const std::optional<std::string>& path) {
    if (!path || !sys::FileManager::defaultManager().fileExists(*path)) return nullptr;
    return sys::NSWorkspace::shared().iconForFile(*path);
}

}  // namespace

// Returns silently when no application has that bundle identifier. The launched app receives this
// bundle's own path as its only argument.
void MacOSKit::openApp(const std::string& bundleId) {
    auto& workspace = sys::NSWorkspace::shared();
    const auto application = workspace.urlForApplicationWithBundleIdentifier(bundleId);
    if (!application) return;
    sys::NSWorkspace::OpenConfiguration configuration;
    configuration.arguments = {sys::Bundle::main().bundleURL().path()};
    workspace.openApplication(*application, configuration, nullptr);
}

// Never returns: std::exit(0) ends this process right after the open request, without waiting for
// the new instance to start.
void MacOSKit::relaunchAppOnLanguageChange() {
    // A new instance even though this one still runs: it must not hand over to us.
    sys::NSWorkspace::OpenConfiguration configuration;
    configuration.createsNewApplicationInstance = true;
    sys::NSWorkspace::shared().openApplication(sys::Bundle::main().bundleURL(), configuration, nullptr);
    std::exit(0);
}

// Only TIFF data is read; the result is null when the pasteboard has none or the data does not
// decode.
std::shared_ptr<sys::NSImage> MacOSKit::pasteboardImage() {
    const auto data = sys::NSPasteboard::general().dataForType(sys::NSPasteboardType::tiff);
    return data ? sys::NSImage::fromData(*data) : nullptr;
}

// PNG is declared first, then filled by setData; when pngData yields nothing, no data is set.
void MacOSKit::pasteImageToBoard(const sys::NSImage& nsImage) {
    auto& pasteboard = sys::NSPasteboard::general();
    pasteboard.declareTypes({sys::NSPasteboardType::png});
    if (const auto png = nsImage.pngData()) pasteboard.setData(*png, sys::NSPasteboardType::png);
}

void MacOSKit::pasteText2Clipboard(const std::string& text) { TextKit::pasteTextInQueue(text); }

// Collects https links from the text of each pasteboard item, one candidate per line; file URLs
// are read only when no such link is found.
std::vector<sys::URL> MacOSKit::getClipboardURLS() {
    std::vector<sys::URL> links;
    for (const auto& item : sys::NSPasteboard::general().pasteboardItems()) {
        const auto text = item->stringForType(sys::NSPasteboardType::string);
        if (!text) continue;
        // The condition start <= size also visits the last line after the final newline, or an
        // empty one. Example: "a\nb" gives "a" (0..1), then "b" (2..3), then start becomes 4 and
        // the loop ends.
        for (std::size_t start = 0; start <= text->size();) {
            const auto end = std::min(text->find('\n', start), text->size());
            const std::string_view line(text->data() + start, end - start);
            // Advanced before the scheme test, so a line that is skipped still moves the loop on.
            start = end + 1;
            // Secure web links only: "http:" lines are left out.
            if (line.size() < 5 || !std::equal(line.begin(), line.begin() + 5, "https",
                                               [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
                continue;
            if (auto url = sys::URL::string(line)) links.push_back(std::move(*url));
        }
    }
    // An empty result falls through to file URLs, so a pasteboard of copied files still yields
    // URLs.
    return links.empty() ? getClipboardFileURLS() : links;
}

std::vector<sys::URL> MacOSKit::getClipboardFileURLS() {
    return sys::NSPasteboard::general().readURLs(/*fileURLsOnly=*/true);
}

// Authorization is requested on every call, and the request is added without waiting for the
// answer; the answer is only printed.
void MacOSKit::sendNotification(const std::string& title, const std::string& body,
                                const sys::PlistDictionary& userInfo, bool isEmptySubTitle,
                                const std::optional<sys::URL>& imageURL) {
    auto& center = sys::UNUserNotificationCenter::current();
    center.requestAuthorization(
        sys::UNAuthorizationOptions::badge | sys::UNAuthorizationOptions::sound | sys::UNAuthorizationOptions::alert,
        [](bool granted, sys::ErrorPtr error) {
            // This runs on the notification centre's queue, hence printLine.
            if (granted) printLine("\"🚀 send notification success\"");
            else if (error) printLine(errorObjectDescription(*error));
        });

    sys::UNMutableNotificationContent content;
    content.title = title;
    // isEmptySubTitle sets a one-space subtitle; otherwise no subtitle is set at all.
    if (isEmptySubTitle) content.subtitle = " ";
    // Empty userInfo and an empty body are both left unset.
    if (!userInfo.empty()) content.userInfo = userInfo;
    if (!body.empty()) content.body = body;
    content.sound = sys::UNNotificationSound::defaultSound();
    if (imageURL) {
        // When the attachment fails, the error is printed and the notification still goes out
        // without an image.
        try {
            content.attachments = {sys::UNNotificationAttachment::attachment("imageAttachment", *imageURL)};
        } catch (const sys::Error& error) {
            printLine("创建附件失败: " + error.localizedDescription());
        }
    }
    // A globally unique identifier for each call, so no request replaces an earlier pending one.
    center.add(sys::UNNotificationRequest::request(sys::ProcessInfo::processInfo().globallyUniqueString(),
                                                   std::move(content)));
}

void MacOSKit::saveTextToFile(const std::string& text, const std::string& fileName, const std::string& fileType,
                              bool showInFinderOnFinish) {
    // The text and the flag are captured by value because the closure runs after this call
    // returns. The proposed name is fileName.fileType; for example "notes" and "txt" give
    // "notes.txt".
    beginSaving(savePanel(fileName + "." + fileType), [text, showInFinderOnFinish](const sys::URL& url) {
        try {
            // The atomic write leaves the file either whole or untouched.
            sys::Data::fromString(text).write(url, sys::Data::WritingOptions::atomic);
        } catch (const sys::Error& error) {
            printLine("Error Saving File: " + error.localizedDescription());
            // No Finder reveal follows a failed write.
            return;
        }
        if (showInFinderOnFinish) showInFinder(url);
    });
}

void MacOSKit::saveFileToFile(const sys::URL& sourceFile, const std::string& fileName, bool showInFinderOnFinish) {
    // The proposed name takes the source's extension: source "a.png" saved under "b" proposes
    // "b.png", and a source with no extension proposes "b.".
    beginSaving(savePanel(fileName + "." + sourceFile.pathExtension()),
                [sourceFile, showInFinderOnFinish](const sys::URL& url) {
                    try {
                        copyReplacing(sourceFile, url);
                    } catch (const sys::Error& error) {
                        // A failed copy is shown to the person as an alert instead of being
                        // printed.
                        alertError(error);
                        return;
                    }
                    if (showInFinderOnFinish) showInFinder(url);
                });
}

// Null when no file exists at the path.
std::shared_ptr<sys::NSImage> MacOSKit::getAppIcon(const std::string& file) { return iconOfExisting(file); }

// Null when no application has the identifier, or when its path no longer exists.
std::shared_ptr<sys::NSImage> MacOSKit::getAppIconByBundleID(const std::string& bundleID) {
    return iconOfExisting(sys::NSWorkspace::shared().absolutePathForApplicationWithBundleIdentifier(bundleID));
}

std::shared_ptr<sys::NSImage> MacOSKit::getAppIconByApplication(const std::string& application) {
    // Null when the application name resolves to no path, or to a path that no longer exists.
    return iconOfExisting(sys::NSWorkspace::shared().fullPathForApplication(application));
}

int MacOSKit::getCPUCount() { return sys::ProcessInfo::processInfo().processorCount(); }

// Lists each held modifier among Command, Option, Control, Shift and Function, then the key code.
// Example: Command and Shift on key 0 give "modified keys: Command Shift  keyCode: 0".
std::string MacOSKit::debugKeyPress(const sys::NSEvent& event) {
    using Flags = sys::NSEvent::ModifierFlags;
    const auto flags = event.modifierFlags;
    std::string text = "modified keys: ";
    if (hasFlag(flags, Flags::command)) text += "Command ";
    if (hasFlag(flags, Flags::option)) text += "Option ";
    if (hasFlag(flags, Flags::control)) text += "Control ";
    if (hasFlag(flags, Flags::shift)) text += "Shift ";
    if (hasFlag(flags, Flags::function)) text += "Function ";
    else if (flags == 0) text += "None";
    return text + " keyCode: " + std::to_string(event.keyCode);
}

// Returns nullopt, without creating a second assertion, while one is counted as held; otherwise it
// returns whether the system granted the new one.
std::optional<bool> MacOSKit::disableScreenSleep(const std::string& reason) {
    auto& state = screenSleep();
    std::lock_guard lock(state.mutex);
    if (!state.canScreenSleep) return std::nullopt;
    state.noSleepAssertionResult = sys::IOPMAssertion::createWithName(
        sys::kIOPMAssertionTypeNoDisplaySleep, sys::kIOPMAssertionLevelOn, reason, &state.noSleepAssertionID);
    // Counted as disabled even when refused, until enableScreenSleep().
    state.canScreenSleep = false;
    return state.noSleepAssertionResult == sys::kIOReturnSuccess;
}

bool MacOSKit::enableScreenSleep() {
    auto& state = screenSleep();
    std::lock_guard lock(state.mutex);
    // False when nothing is counted as held, so a second enable releases nothing.
    if (state.canScreenSleep) return false;
    sys::IOPMAssertion::release(state.noSleepAssertionID);
    state.noSleepAssertionResult = 0;
    state.canScreenSleep = true;
    return true;
}

}  // namespace corvale
