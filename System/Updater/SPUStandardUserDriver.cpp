#include "System/Updater/SPUStandardUserDriver.h"

#include "System/AppKit/NSAlert.h"
#include "System/AppKit/NSApplication.h"
#include "System/Foundation/ByteCountFormatter.h"
#include "System/Updater/detail/PlainText.h"
#include "System/Updater/detail/UpdaterSupport.h"

namespace sys {

namespace {

using detail::infoString;

std::string bytes(std::uint64_t count) {
    return ByteCountFormatter::string(static_cast<std::int64_t>(count), ByteCountFormatter::CountStyle::file);
}

// What the person reads about a release: its description, else the address of its notes.
std::string releaseNotes(const SUAppcastItem& item) {
    std::string notes = detail::plainTextOfHTML(item.itemDescription);
    if (notes.empty() && !item.releaseNotesURL.empty()) notes = "Release notes: " + item.releaseNotesURL;
    return notes;
}

}  // namespace

SPUStandardUserDriver::SPUStandardUserDriver(const Bundle& hostBundle,
                                             std::weak_ptr<SPUStandardUserDriverDelegate> delegate)
    : delegate_(std::move(delegate)) {
    for (const char* key : {"CFBundleDisplayName", "CFBundleName", "CFBundleExecutable"}) {
        if (name_.empty()) name_ = infoString(hostBundle, key);
    }
    if (name_.empty()) name_ = hostBundle.bundleURL().deletingPathExtension().lastPathComponent();
    version_ = infoString(hostBundle, "CFBundleShortVersionString");
    if (version_.empty()) version_ = infoString(hostBundle, "CFBundleVersion");
}

SPUStandardUserDriver::~SPUStandardUserDriver() = default;

long SPUStandardUserDriver::runAlert(NSAlert& alert) {
    auto delegate = delegate_.lock();
    if (delegate) delegate->standardUserDriverWillShowModalAlert();
    const long response = alert.runModal();
    if (delegate) delegate->standardUserDriverDidShowModalAlert();
    return response;
}

void SPUStandardUserDriver::showUpdateFound(const SUAppcastItem& item, const SPUUserUpdateState& state,
                                            std::function<void(SPUUserUpdateChoice)> reply) {
    NSAlert alert;
    alert.alertStyle = state.critical ? NSAlert::Style::critical : NSAlert::Style::informational;
    alert.messageText = "A new version of " + name_ + " is available!";
    alert.informativeText = name_ + " " + item.displayVersion() + " is now available\u2014you have " + version_ + ".";
    if (state.critical) alert.informativeText += " This is an important update.";
    alert.informativeText += " Would you like to install it now?";
    if (auto notes = releaseNotes(item); !notes.empty()) alert.informativeText += "\n\n" + notes;
    alert.addButton(installButton);
    if (!state.critical) alert.addButton(skipButton);
    alert.addButton(remindButton);

    const long response = runAlert(alert);
    SPUUserUpdateChoice choice = SPUUserUpdateChoice::dismiss;
    if (response == NSApplication::ModalResponse::alertFirstButtonReturn) choice = SPUUserUpdateChoice::install;
    else if (response == NSApplication::ModalResponse::alertSecondButtonReturn && !state.critical)
        choice = SPUUserUpdateChoice::skip;
    reply(choice);
}

void SPUStandardUserDriver::showUpdateNotFound(std::function<void()> acknowledgement) {
    NSAlert alert;
    alert.alertStyle = NSAlert::Style::informational;
    alert.messageText = "You\u2019re up to date!";
    alert.informativeText = name_ + " " + version_ + " is currently the newest version available.";
    alert.addButton("OK");
    runAlert(alert);
    acknowledgement();
}

void SPUStandardUserDriver::showUpdaterError(const Error& error, std::function<void()> acknowledgement) {
    NSAlert alert;
    alert.alertStyle = NSAlert::Style::warning;
    alert.messageText = "Update Error!";
    alert.informativeText = error.localizedDescription();
    alert.addButton("OK");
    runAlert(alert);
    acknowledgement();
}

void SPUStandardUserDriver::showDownloadInitiated(std::function<void()> cancellation) {
    status_ = std::make_unique<SUStatusController>("Updating " + name_);
    expected_ = received_ = 0;
    status_->setStatusText("Downloading update\u2026");
    status_->setButton(cancelButton, std::move(cancellation));
    status_->show();
}

void SPUStandardUserDriver::showDownloadDidReceiveExpectedContentLength(std::uint64_t expectedContentLength) {
    expected_ = expectedContentLength;
    if (status_ && expected_ > 0) status_->setMaxProgressValue(static_cast<double>(expected_));
    updateDownloadStatus();
}

void SPUStandardUserDriver::showDownloadDidReceiveData(std::uint64_t length) {
    received_ += length;
    if (status_) status_->setProgressValue(static_cast<double>(received_));
    updateDownloadStatus();
}

void SPUStandardUserDriver::updateDownloadStatus() {
    if (!status_) return;
    std::string text = "Downloading update\u2026";
    if (expected_ > 0) text += " " + bytes(received_) + " of " + bytes(expected_);
    status_->setStatusText(text);
}

void SPUStandardUserDriver::showDownloadDidStartExtractingUpdate() {
    if (!status_) return;
    status_->setStatusText("Extracting update\u2026");
    status_->setIndeterminate();
    status_->setButton(cancelButton, nullptr);
}

void SPUStandardUserDriver::showInstallingUpdate() {
    if (status_) status_->setStatusText("Installing update\u2026");
}

void SPUStandardUserDriver::dismissUpdateInstallation() {
    if (!status_) return;
    // Its button's and close box's actions come from the main queue, never from inside
    // the window, so it may go at once.
    status_->close();
    status_.reset();
}

}  // namespace sys
