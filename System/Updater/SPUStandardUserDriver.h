#pragma once

#include <memory>
#include <string>

#include "System/Foundation/Bundle.h"
#include "System/Updater/SPUStandardUserDriverDelegate.h"
#include "System/Updater/SPUUserDriver.h"
#include "System/Updater/SUStatusController.h"

namespace sys {

// The updater's own windows, on the desktop layer: alerts (asked through the platform
// integration's responder, so a test scripts them) and a progress window.
//  - a check the person started: the progress window, "Checking for updates…", a busy bar and
//    "Cancel", until the answer shows;
//  - update found: "A new version of <name> is available!", both versions, the release
//    notes as plain text (made away from the main thread: notes are the server's to make
//    long), and "Install Update", "Skip This Version" (not for a critical update) and
//    "Remind Me Later"; an informational update offers "Learn More…" in place of installing;
//  - up to date: "You’re up to date!";
//  - an error: "Update Error!" with what went wrong;
//  - the download: the progress window with the status, a progress bar and "Cancel".
// Every text comes from the strings table "Sparkle" of the host bundle, in the person's
// language; its keys are the English texts, which stand where a table lacks one.
class SPUStandardUserDriver : public SPUUserDriver, public std::enable_shared_from_this<SPUStandardUserDriver> {
public:
    // The alerts' buttons (their English texts), in order: the first answers 1000, the second
    // 1001, the third 1002.
    static constexpr const char* installButton = "Install Update";
    static constexpr const char* learnMoreButton = "Learn More\u2026";
    static constexpr const char* skipButton = "Skip This Version";
    static constexpr const char* remindButton = "Remind Me Later";
    static constexpr const char* cancelButton = "Cancel";
    static constexpr const char* stringsTable = "Sparkle";

    SPUStandardUserDriver(const Bundle& hostBundle, std::weak_ptr<SPUStandardUserDriverDelegate> delegate);
    ~SPUStandardUserDriver() override;

    void showUserInitiatedUpdateCheck(std::function<void()> cancellation) override;
    void dismissUserInitiatedUpdateCheck() override;
    void showUpdateFound(const SUAppcastItem& item, const SPUUserUpdateState& state,
                         std::function<void(SPUUserUpdateChoice)> reply) override;
    void showUpdateNotFound(std::function<void()> acknowledgement) override;
    void showUpdaterError(const Error& error, std::function<void()> acknowledgement) override;
    void showDownloadInitiated(std::function<void()> cancellation) override;
    void showDownloadDidReceiveExpectedContentLength(std::uint64_t expectedContentLength) override;
    void showDownloadDidReceiveData(std::uint64_t length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showInstallingUpdate() override;
    void dismissUpdateInstallation() override;

    // The progress window while it shows; null otherwise.
    SUStatusController* statusController() const { return status_.get(); }

private:
    long runAlert(class NSAlert& alert);
    void presentUpdateFound(const SUAppcastItem& item, const SPUUserUpdateState& state, const std::string& notes,
                            const std::function<void(SPUUserUpdateChoice)>& reply);
    void updateDownloadStatus();
    void closeStatus();
    // The person's language's text for `english`, with the arguments put in.
    std::string text(const std::string& english, const std::vector<std::string>& arguments = {}) const;

    std::shared_ptr<Bundle> host_;
    std::string name_;
    std::string version_;
    std::weak_ptr<SPUStandardUserDriverDelegate> delegate_;
    std::unique_ptr<SUStatusController> status_;
    bool checking_ = false;
    std::uint64_t expected_ = 0;
    std::uint64_t received_ = 0;
};

}  // namespace sys
