#pragma once

#include <memory>
#include <optional>
#include <string>

#include "System/Dispatch/DispatchSourceTimer.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/Date.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/HTTPURLResponse.h"
#include "System/Foundation/URL.h"
#include "System/Combine/KeyValueObservable.h"
#include "System/Updater/SPUUpdaterDelegate.h"
#include "System/Updater/SPUUserDriver.h"
#include "System/Updater/SUAppcastItem.h"
#include "System/Updater/SUNetworkPolicy.h"

namespace sys {

// Keeps a bundle up to date from its appcast feed. A check fetches the feed, picks the best
// item (SUAppcast::bestItem) and offers it through the user driver; when the person
// installs it, the archive is downloaded (no longer than the feed says), its Ed25519
// signature checked against the bundle's "SUPublicEDKey" before anything is unpacked,
// unpacked beside the bundle, checked to be this application in a newer version, swapped in
// (SUInstaller) and started again with the same arguments, after which this process ends.
//
// A check the person started shows its outcome, "up to date" and errors included; a check
// in the background shows nothing unless it finds an update. A skipped version is not
// offered again by background checks (a critical update always is); a newer one is.
//
// Settings, each in the user defaults first and the bundle's Info.plist second:
// "SUEnableAutomaticChecks" (off by default), "SUScheduledCheckInterval" (seconds, one day by
// default, an hour at the least); the feed is the delegate's or Info.plist's "SUFeedURL".
// The user defaults keep "SULastCheckTime" and "SUSkippedVersion".
//
// Main thread only; transfers, the signature check and unpacking run on other threads.
class SPUUpdater : public std::enable_shared_from_this<SPUUpdater> {
public:
    static constexpr double defaultUpdateCheckInterval = 24 * 3600;
    static constexpr double minimumUpdateCheckInterval = 3600;
    // Far beyond any feed; a server cannot make the process hold more.
    static constexpr std::size_t maximumFeedSize = 16 * 1024 * 1024;
    // The archive is held in memory to be checked before it is unpacked.
    static constexpr std::uint64_t maximumArchiveSize = 1024ull * 1024 * 1024;

    // `hostBundle` is the bundle updated and started again. The delegate is held weakly.
    static std::shared_ptr<SPUUpdater> make(const Bundle& hostBundle, std::shared_ptr<SPUUserDriver> userDriver,
                                            const std::shared_ptr<SPUUpdaterDelegate>& delegate);
    ~SPUUpdater();

    // Starts the updater: checks become possible and, with automatic checks on, the next
    // background check is scheduled. Starting again does nothing.
    void startUpdater();
    bool isStarted() const { return started_; }

    // A check the person started (a background check under way gives way to it). Nothing
    // happens before the updater is started or while a check the person sees is under way.
    void checkForUpdates();
    // A check that shows nothing unless it finds an update; nothing happens while another
    // check is under way.
    void checkForUpdatesInBackground();

    // False before the updater starts and while a check the person sees, a download or an
    // install is under way; observable.
    KeyValueObservable<bool>& canCheckForUpdates() { return canCheckForUpdates_; }
    bool sessionInProgress() const { return session_ != nullptr; }

    bool automaticallyChecksForUpdates() const;
    // The person's choice, kept in the user defaults.
    void setAutomaticallyChecksForUpdates(bool automaticallyChecks);
    double updateCheckInterval() const;
    void setUpdateCheckInterval(double seconds);
    std::optional<Date> lastUpdateCheckDate() const;
    // When the next background check is due; nullopt when none is scheduled.
    std::optional<Date> nextScheduledCheckDate() const { return nextCheck_; }

    // The feed of the next check: the delegate's address, else Info.plist's "SUFeedURL".
    std::optional<URL> feedURL();
    const Bundle& hostBundle() const { return *host_; }

    // The standard policy (SUNetworkPolicy::standard()) unless one was set.
    SUNetworkPolicy networkPolicy() const;
    void setNetworkPolicy(SUNetworkPolicy policy) { policy_ = std::move(policy); }

    struct Session;

private:
    SPUUpdater(const Bundle& hostBundle, std::shared_ptr<SPUUserDriver> userDriver,
               const std::shared_ptr<SPUUpdaterDelegate>& delegate);

    void beginCheck(bool userInitiated);
    void feedArrived(const std::shared_ptr<Session>& session, ErrorPtr error, std::optional<SUAppcastItem> best);
    void chose(const std::shared_ptr<Session>& session, SPUUserUpdateChoice choice);
    void download(const std::shared_ptr<Session>& session);
    void reportProgress(const std::shared_ptr<Session>& session);
    void downloadArrived(const std::shared_ptr<Session>& session, std::optional<Data> data,
                         std::shared_ptr<const HTTPURLResponse> response, ErrorPtr error);
    void failDownload(const std::shared_ptr<Session>& session, const ErrorPtr& error);
    void install(const std::shared_ptr<Session>& session, const std::string& staging, const std::string& candidate);
    void relaunch(const std::shared_ptr<Session>& session);
    // Ends the session; an error is shown when a person is following it.
    void finish(const std::shared_ptr<Session>& session, ErrorPtr error = nullptr);
    void recordCheck();
    void scheduleNextCheck();

    std::shared_ptr<Bundle> host_;
    std::shared_ptr<SPUUserDriver> driver_;
    std::weak_ptr<SPUUpdaterDelegate> delegate_;
    std::optional<SUNetworkPolicy> policy_;
    KeyValueObservable<bool> canCheckForUpdates_{false};
    std::shared_ptr<Session> session_;
    std::shared_ptr<DispatchSourceTimer> timer_;
    std::optional<Date> nextCheck_;
    bool started_ = false;
};

}  // namespace sys
