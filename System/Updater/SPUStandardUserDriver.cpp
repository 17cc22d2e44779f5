/*
 * Turns the updater's calls into alerts and one progress window for the host bundle, whose name
 * and version are read once, at construction. A check the person started and a download both use
 * status_, the progress window. closeStatus drops that window and clears checking_, so a later
 * answer closes the window only while checking_ marks it as the check's. Alerts run modally
 * through runAlert, which brackets each one with the delegate's will and did calls, and each reply
 * or acknowledgement runs only after its alert returns. Download progress adds up in received_
 * against expected_ and shows as text and a bar.
 */
#include "System/Updater/SPUStandardUserDriver.h"

#include "System/AppKit/NSAlert.h"
#include "System/AppKit/NSApplication.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/ByteCountFormatter.h"
#include "System/Updater/detail/PlainText.h"
#include "System/Updater/detail/UpdaterSupport.h"

namespace sys {

namespace {

using detail::infoString;

// Formats a byte count in the formatter's file style, for the "x of y" download text.
std::string bytes(std::uint64_t count) {
    return ByteCountFormatter::string(static_cast<std::int64_t>(count), ByteCountFormatter::CountStyle::file);
}

}  // namespace

SPUStandardUserDriver::SPUStandardUserDriver(const Bundle& hostBundle,
                                             std::weak_ptr<SPUStandardUserDriverDelegate> delegate)
    : host_(std::make_shared<Bundle>(hostBundle)), delegate_(std::move(delegate)) {
    // Takes the first non-empty of display name, bundle name and executable name; a later key is
    // read only while name_ is still empty, so a bundle with CFBundleName "Foo" and no display
    // name gives "Foo" without reading the executable key.
    for (const char* key : {"CFBundleDisplayName", "CFBundleName", "CFBundleExecutable"}) {
        if (name_.empty()) name_ = infoString(hostBundle, key);
    }
    // Last resort: the bundle's file name without its extension, so a bundle at ".../Foo.app"
    // gives "Foo".
    if (name_.empty()) name_ = hostBundle.bundleURL().deletingPathExtension().lastPathComponent();
    version_ = infoString(hostBundle, "CFBundleShortVersionString");
    // Falls back to the build number when there is no short version; version_ may still end up
    // empty.
    if (version_.empty()) version_ = infoString(hostBundle, "CFBundleVersion");
}

SPUStandardUserDriver::~SPUStandardUserDriver() = default;

std::string SPUStandardUserDriver::text(const std::string& english, const std::vector<std::string>& arguments) const {
    return detail::localizedText(english, arguments, host_.get());
}

// Locks the delegate once, so the did call goes to the same delegate as the will call even if it
// is released while the alert runs; a delegate that is gone skips both calls.
long SPUStandardUserDriver::runAlert(NSAlert& alert) {
    auto delegate = delegate_.lock();
    if (delegate) delegate->standardUserDriverWillShowModalAlert();
    const long response = alert.runModal();
    if (delegate) delegate->standardUserDriverDidShowModalAlert();
    return response;
}

void SPUStandardUserDriver::closeStatus() {
    // Cleared even when there is no window, so a stale check flag cannot let a later dismiss close
    // a download window.
    checking_ = false;
    if (!status_) return;
    // Its button's and close box's actions come from the main queue, never from inside
    // the window, so it may go at once.
    status_->close();
    status_.reset();
}

// Checking ------------------------------------------------------------------------------

void SPUStandardUserDriver::showUserInitiatedUpdateCheck(std::function<void()> cancellation) {
    // Any earlier window, from a previous check or a download, is closed first; at most one
    // progress window exists.
    closeStatus();
    status_ = std::make_unique<SUStatusController>(text("Updating %@", {name_}));
    status_->setStatusText(text("Checking for updates\u2026"));
    status_->setIndeterminate();
    status_->setButton(text(cancelButton), std::move(cancellation));
    status_->show();
    // Set last, once the window shows, to mark status_ as the check's window for
    // dismissUserInitiatedUpdateCheck.
    checking_ = true;
}

void SPUStandardUserDriver::dismissUserInitiatedUpdateCheck() {
    // Leaves a download window alone: showDownloadInitiated goes through closeStatus, which clears
    // checking_, and nothing sets it again for the download.
    if (checking_) closeStatus();
}

// Answers -------------------------------------------------------------------------------

void SPUStandardUserDriver::showUpdateFound(const SUAppcastItem& item, const SPUUserUpdateState& state,
                                            std::function<void(SPUUserUpdateChoice)> reply) {
    // The check window goes before the answer is prepared, however long the notes take.
    dismissUserInitiatedUpdateCheck();
    // The notes are the feed's, as long as its server likes: made into text on another
    // thread, so the interface goes on while they are read.
    std::weak_ptr<SPUStandardUserDriver> weak = weak_from_this();
    // A driver no shared pointer holds cannot be reached later: it answers now.
    if (weak.expired()) return presentUpdateFound(item, state, detail::plainTextOfHTML(item.itemDescription), reply);
    // Item, state and reply are copied into the background block; only the HTML-to-text step runs
    // there, and the result returns to the main queue, where all window work happens.
    DispatchQueue::global(QoS::userInitiated).async([weak, item, state, reply = std::move(reply)] {
        std::string notes = detail::plainTextOfHTML(item.itemDescription);
        DispatchQueue::main().async([weak, item, state, reply, notes = std::move(notes)] {
            auto self = weak.lock();
            // A driver destroyed in the meantime still answers, with dismiss, so the caller's
            // reply is called once either way.
            if (!self) return reply(SPUUserUpdateChoice::dismiss);
            self->presentUpdateFound(item, state, notes, reply);
        });
    });
}

void SPUStandardUserDriver::presentUpdateFound(const SUAppcastItem& item, const SPUUserUpdateState& state,
                                               const std::string& notes,
                                               const std::function<void(SPUUserUpdateChoice)>& reply) {
    NSAlert alert;
    // A critical update gets the critical style here and, further down, loses the skip button.
    alert.alertStyle = state.critical ? NSAlert::Style::critical : NSAlert::Style::informational;
    alert.messageText = text("A new version of %@ is available!", {name_});
    alert.informativeText = text("%1$@ %2$@ is now available\u2014you have %3$@.", {name_, item.displayVersion(), version_});
    if (state.critical) alert.informativeText += " " + text("This is an important update.");
    alert.informativeText +=
        " " + text(state.informational ? "Would you like to learn more about it?" : "Would you like to install it now?");
    // Converted notes take precedence; the notes address is shown only when the notes give no
    // text.
    if (!notes.empty()) alert.informativeText += "\n\n" + notes;
    else if (!item.releaseNotesURL.empty()) alert.informativeText += "\n\n" + text("Release notes: %@", {item.releaseNotesURL});
    // Buttons in order: install (or learn more), then skip unless the update is critical, then
    // remind; a critical alert therefore has two buttons and any other alert has three.
    alert.addButton(text(state.informational ? learnMoreButton : installButton));
    if (!state.critical) alert.addButton(text(skipButton));
    alert.addButton(text(remindButton));

    // Mapped by position: the first button means install; the second means skip only when there
    // are three buttons. For a critical update the second button is remind, so 1001 maps to
    // dismiss, as do the third button and any other response.
    const long response = runAlert(alert);
    SPUUserUpdateChoice choice = SPUUserUpdateChoice::dismiss;
    if (response == NSApplication::ModalResponse::alertFirstButtonReturn) choice = SPUUserUpdateChoice::install;
    else if (response == NSApplication::ModalResponse::alertSecondButtonReturn && !state.critical)
        choice = SPUUserUpdateChoice::skip;
    reply(choice);
}

void SPUStandardUserDriver::showUpdateNotFound(std::function<void()> acknowledgement) {
    dismissUserInitiatedUpdateCheck();
    NSAlert alert;
    alert.alertStyle = NSAlert::Style::informational;
    alert.messageText = text("You\u2019re up to date!");
    alert.informativeText = text("%1$@ %2$@ is currently the newest version available.", {name_, version_});
    alert.addButton(text("OK"));
    runAlert(alert);
    // The acknowledgement runs on this same call stack, right after the alert closes.
    acknowledgement();
}

void SPUStandardUserDriver::showUpdaterError(const Error& error, std::function<void()> acknowledgement) {
    dismissUserInitiatedUpdateCheck();
    NSAlert alert;
    alert.alertStyle = NSAlert::Style::warning;
    alert.messageText = text("Update Error!");
    // The error's own description is shown as it is, without going through the strings table.
    alert.informativeText = error.localizedDescription();
    alert.addButton(text("OK"));
    runAlert(alert);
    acknowledgement();
}

// Downloading and installing ------------------------------------------------------------

void SPUStandardUserDriver::showDownloadInitiated(std::function<void()> cancellation) {
    closeStatus();
    status_ = std::make_unique<SUStatusController>(text("Updating %@", {name_}));
    // Counters start again for each download, so bytes from an earlier one never carry over.
    expected_ = received_ = 0;
    status_->setStatusText(text("Downloading update\u2026"));
    status_->setButton(text(cancelButton), std::move(cancellation));
    status_->show();
}

void SPUStandardUserDriver::showDownloadDidReceiveExpectedContentLength(std::uint64_t expectedContentLength) {
    expected_ = expectedContentLength;
    // A zero length leaves the bar's maximum as it was and keeps the "of" part out of the text.
    if (status_ && expected_ > 0) status_->setMaxProgressValue(static_cast<double>(expected_));
    updateDownloadStatus();
}

void SPUStandardUserDriver::showDownloadDidReceiveData(std::uint64_t length) {
    // The length is a delta added to the running total; callers pass only the bytes that are new.
    received_ += length;
    if (status_) status_->setProgressValue(static_cast<double>(received_));
    updateDownloadStatus();
}

void SPUStandardUserDriver::updateDownloadStatus() {
    if (!status_) return;
    std::string status = text("Downloading update\u2026");
    // With a known length the text gains two formatted sizes, received and expected; with length 0
    // it stays "Downloading update…".
    if (expected_ > 0) status += " " + text("%1$@ of %2$@", {bytes(received_), bytes(expected_)});
    status_->setStatusText(status);
}

void SPUStandardUserDriver::showDownloadDidStartExtractingUpdate() {
    if (!status_) return;
    status_->setStatusText(text("Extracting update\u2026"));
    status_->setIndeterminate();
    // Keeps the Cancel label but replaces the download's cancellation handler with a null action.
    status_->setButton(text(cancelButton), nullptr);
}

void SPUStandardUserDriver::showInstallingUpdate() {
    // Only the status text changes; the download's window is reused and stays until
    // dismissUpdateInstallation.
    if (status_) status_->setStatusText(text("Installing update\u2026"));
}

void SPUStandardUserDriver::dismissUpdateInstallation() { closeStatus(); }

}  // namespace sys
