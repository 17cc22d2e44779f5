/*
 * Runs each update check as one Session held in session_: the feed is fetched and parsed on the
 * URL session's queue, the best item is offered through the user driver, and the archive is
 * downloaded with a 100 ms progress timer. The archive is then verified and unpacked on a global
 * queue, swapped into place, and the application is relaunched. The asynchronous steps hop back to
 * the main queue and check that their session is still session_, so late callbacks from a
 * cancelled or replaced session do nothing. finish ends a session: it drops it, tears down its
 * task and windows, re-enables checks and reschedules. Settings come from the user defaults first,
 * then from the host bundle's info dictionary.
 */
#include "System/Updater/SPUUpdater.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWorkspace.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/ProcessInfo.h"
#include "System/Foundation/URLError.h"
#include "System/Foundation/URLSession.h"
#include "System/Foundation/UserDefaults.h"
#include "System/Updater/SUAppcast.h"
#include "System/Updater/SUErrors.h"
#include "System/Updater/SUInstaller.h"
#include "System/Updater/SUSignatureVerifier.h"
#include "System/Updater/SUStandardVersionComparator.h"
#include "System/Updater/SUUnarchiver.h"
#include "System/Updater/detail/UpdaterSupport.h"

namespace sys {

namespace {

// automaticChecksKey and checkIntervalKey are read from both the user defaults and the info
// dictionary; lastCheckKey and skippedVersionKey are read only from the defaults, feedURLKey and
// publicKeyKey only from the info dictionary.
constexpr const char* automaticChecksKey = "SUEnableAutomaticChecks";
constexpr const char* checkIntervalKey = "SUScheduledCheckInterval";
constexpr const char* lastCheckKey = "SULastCheckTime";
constexpr const char* skippedVersionKey = "SUSkippedVersion";
constexpr const char* feedURLKey = "SUFeedURL";
constexpr const char* publicKeyKey = "SUPublicEDKey";

using detail::infoString;
using detail::localizedText;
using detail::updaterError;

// An OS version of major 14, minor 2, patch 1 gives "14.2.1"; bestItem receives this string along
// with the host version.
std::string systemVersion() {
    const auto version = ProcessInfo::processInfo().operatingSystemVersion();
    return std::to_string(version.majorVersion) + "." + std::to_string(version.minorVersion) + "." +
           std::to_string(version.patchVersion);
}

// Background failures only go to standard error; no window is shown for them.
void quietly(const Error& error) { std::fprintf(stderr, "updater: %s\n", error.localizedDescription().c_str()); }

ErrorPtr failure(long code, const std::string& description, const ErrorPtr& underlying = nullptr) {
    return makeError(updaterError(code, description, underlying));
}

// Every download error reads "An error occurred while downloading the update." followed by its
// reason, with any cause kept as the underlying error.
ErrorPtr downloadFailure(const std::string& reason, const ErrorPtr& underlying = nullptr) {
    return failure(SUDownloadError, localizedText("An error occurred while downloading the update.") + " " + reason,
                   underlying);
}

// What a fetched feed offers a bundle of `hostVersion`: its best item, or why there is none
// to be had.
struct FeedReading {
    ErrorPtr error;
    std::optional<SUAppcastItem> best;
};

// Runs on the URL session's queue. A transport error, a bad status or a parse failure becomes one
// ErrorPtr; otherwise the result is the best item for the host version, which may be none.
FeedReading readFeed(std::optional<Data> data, const std::shared_ptr<const HTTPURLResponse>& response,
                     ErrorPtr error, const std::string& hostVersion, const URL& feedURL) {
    // Any status other than exactly 200 fails, so a 304 is an error too; a missing HTTP response
    // passes this test.
    if (!error && response && response->statusCode() != 200) {
        error = makeError(Error::withDescription(
            NSURLErrorDomain, NSURLErrorBadServerResponse,
            localizedText("The server answered with status %@.", {std::to_string(response->statusCode())})));
    }
    // Transport and status failures are wrapped as an appcast error, with the cause kept
    // underneath.
    if (error) {
        return {failure(SUAppcastError, localizedText("An error occurred in retrieving update information.") + " " +
                                             error->localizedDescription(), error),
                std::nullopt};
    }
    try {
        // Relative addresses are the feed's own: where it was found, after any redirect.
        const URL address = response ? response->url() : feedURL;
        // A missing body parses as empty data; an empty best means there is no update, which is
        // not an error.
        return {nullptr, SUAppcast::parse(std::move(data).value_or(Data()), address).bestItem(hostVersion, systemVersion())};
    } catch (const Error& parseError) {
        // Parse errors pass through as thrown, without the appcast wrapping.
        return {makeError(parseError), std::nullopt};
    }
}

// The archive checked against the signature and, when it holds, unpacked into a new staging
// folder beside the host and checked to be a newer version of it.
struct Unpacking {
    ErrorPtr error;
    std::string staging, candidate;
};

// Runs on a global queue. The signature is checked over the whole archive before anything touches
// the disk, so a refused archive leaves no staging folder.
Unpacking unpack(const Data& archive, const std::string& signature, const Bundle& host) {
    Unpacking result;
    switch (SUSignatureVerifier::verify(archive.bytes(), archive.count(), signature, infoString(host, publicKeyKey))) {
        case SUSignatureVerifier::Result::valid:
            break;
        case SUSignatureVerifier::Result::noPublicKey:
            result.error = failure(SUNoPublicKeyError, localizedText("The update cannot be checked: the application's "
                                                                     "public key is not a valid Ed25519 key, so it "
                                                                     "was not installed."));
            return result;
        case SUSignatureVerifier::Result::noSignature:
        case SUSignatureVerifier::Result::invalidSignature:
            result.error = failure(SUSignatureError, localizedText("The update is improperly signed and could not be "
                                                                   "validated, so it was not installed."));
            return result;
    }
    // Staging, unarchiving, finding the bundle and validating it can each throw Error; on a
    // failure the staging folder is removed, and callers look at error before staging or
    // candidate.
    const std::string hostPath = host.bundleURL().path();
    try {
        result.staging = SUInstaller::makeStagingFolder(hostPath);
        SUUnarchiver::unarchive(archive.bytes(), archive.count(), result.staging);
        result.candidate = SUInstaller::findBundle(result.staging, hostPath);
        SUInstaller::validate(host, result.candidate);
    } catch (const Error& error) {
        result.error = makeError(error);
        // An empty staging path means makeStagingFolder itself threw, so there is nothing to
        // remove.
        if (!result.staging.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(result.staging, ignored);
        }
    }
    return result;
}

}  // namespace

// One check, from the feed to the install; replaced or dropped as a whole.
struct SPUUpdater::Session {
    // Stages only move forward in this order, and finish compares them with >=, so the order of
    // the enumerators matters.
    enum class Stage { checking, offered, downloading, installing };

    bool userInitiated = false;
    Stage stage = Stage::checking;
    SUAppcastItem item;
    // The feed fetch while checking and the archive fetch while downloading; null between them and
    // once a fetch has ended.
    std::shared_ptr<URLSessionDataTask> task;
    std::shared_ptr<DispatchSourceTimer> progressTimer;
    // Bytes already passed to the driver, so each tick sends only the difference.
    std::int64_t reported = 0;
};

std::shared_ptr<SPUUpdater> SPUUpdater::make(const Bundle& hostBundle, std::shared_ptr<SPUUserDriver> userDriver,
                                             const std::shared_ptr<SPUUpdaterDelegate>& delegate) {
    // Always owned by a shared_ptr, because every callback captures weak_from_this, which would be
    // empty for an updater not owned this way.
    return std::shared_ptr<SPUUpdater>(new SPUUpdater(hostBundle, std::move(userDriver), delegate));
}

SPUUpdater::SPUUpdater(const Bundle& hostBundle, std::shared_ptr<SPUUserDriver> userDriver,
                       const std::shared_ptr<SPUUpdaterDelegate>& delegate)
    : host_(std::make_shared<Bundle>(hostBundle)), driver_(std::move(userDriver)), delegate_(delegate) {}

SPUUpdater::~SPUUpdater() {
    // Cancels a fetch in flight; its late callback then finds no updater behind its weak pointer.
    if (session_ && session_->task) session_->task->cancel();
}

// Settings ------------------------------------------------------------------------------

bool SPUUpdater::automaticallyChecksForUpdates() const {
    // The person's choice first.
    if (UserDefaults::standard().objectForKey(automaticChecksKey))
        return UserDefaults::standard().boolForKey(automaticChecksKey);
    // Without a stored choice the info dictionary decides; a missing or non-boolean value means
    // off.
    auto value = host_->objectForInfoDictionaryKey(automaticChecksKey);
    return value && value->asBool().value_or(false);
}

void SPUUpdater::setAutomaticallyChecksForUpdates(bool automaticallyChecks) {
    UserDefaults::standard().setBool(automaticallyChecks, automaticChecksKey);
    scheduleNextCheck();
}

double SPUUpdater::updateCheckInterval() const {
    double interval = defaultUpdateCheckInterval;
    if (UserDefaults::standard().objectForKey(checkIntervalKey)) {
        interval = UserDefaults::standard().doubleForKey(checkIntervalKey);
    } else if (auto value = host_->objectForInfoDictionaryKey(checkIntervalKey)) {
        // A non-numeric info value falls back to the default interval.
        interval = value->asDouble().value_or(defaultUpdateCheckInterval);
    }
    // An hour at the least, so no setting makes the server a target.
    return interval > 0 ? std::max(interval, minimumUpdateCheckInterval) : defaultUpdateCheckInterval;
}

void SPUUpdater::setUpdateCheckInterval(double seconds) {
    UserDefaults::standard().setDouble(seconds, checkIntervalKey);
    scheduleNextCheck();
}

std::optional<Date> SPUUpdater::lastUpdateCheckDate() const {
    return UserDefaults::standard().dateForKey(lastCheckKey);
}

// The delegate's string wins, even an empty one; only a missing delegate or a nullopt answer
// leaves the choice to the info dictionary. An empty string yields no URL.
std::optional<URL> SPUUpdater::feedURL() {
    std::optional<std::string> text;
    if (auto delegate = delegate_.lock()) text = delegate->feedURLString(*this);
    if (!text) text = infoString(*host_, feedURLKey);
    return text->empty() ? std::nullopt : URL::string(*text);
}

// Without an explicit policy_, the standard policy applies.
SUNetworkPolicy SPUUpdater::networkPolicy() const { return policy_ ? *policy_ : SUNetworkPolicy::standard(); }

// Starting and scheduling ---------------------------------------------------------------

void SPUUpdater::startUpdater() {
    // A second start does nothing, so stale staging folders are swept once.
    if (started_) return;
    started_ = true;
    // What an install cut short left beside the application goes now, before any new one.
    SUInstaller::removeStaleStagingFolders(host_->bundleURL().path());
    // Checks become possible only after start; finish later resets this flag from started_.
    canCheckForUpdates_.set(true);
    scheduleNextCheck();
}

void SPUUpdater::recordCheck() {
    // Recording also reschedules, so the timer always counts from the latest check.
    UserDefaults::standard().setDate(Date::now(), lastCheckKey);
    scheduleNextCheck();
}

void SPUUpdater::scheduleNextCheck() {
    // The old timer goes first, so each call leaves at most one timer pending.
    timer_.reset();
    nextCheck_.reset();
    // When checks are off or the updater has not started, nothing is scheduled and nextCheck_
    // stays empty.
    if (!started_ || !automaticallyChecksForUpdates()) return;
    const double interval = updateCheckInterval();
    // Never checked: due now. A last check in the future (the clock went back) counts as now.
    double delay = 0;
    if (auto last = lastUpdateCheckDate())
        delay = std::clamp(interval - Date::now().timeIntervalSince(*last), 0.0, interval);
    // A set nextCheck_ marks a pending timer; finish reschedules only when it is empty.
    nextCheck_ = Date::now().addingTimeInterval(delay);
    timer_ = DispatchSourceTimer::make(DispatchQueue::main());
    timer_->schedule(std::chrono::duration_cast<DispatchSourceTimer::Duration>(std::chrono::duration<double>(delay)));
    std::weak_ptr<SPUUpdater> weak = weak_from_this();
    // The weak capture makes a timer firing after the updater is gone do nothing.
    timer_->setEventHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Due now; when another check is under way, the schedule starts again once it ends.
        self->nextCheck_.reset();
        // While another session runs this is a no-op; finish then finds nextCheck_ empty and
        // schedules again.
        self->checkForUpdatesInBackground();
    });
    timer_->resume();
}

// Checking ------------------------------------------------------------------------------

void SPUUpdater::checkForUpdates() {
    // Before startUpdater nothing happens, not even a window.
    if (!started_) return;
    if (session_) {
        // A background check still fetching its feed gives way; anything further along is
        // already in front of the person.
        if (session_->userInitiated || session_->stage != Session::Stage::checking) return;
        // Dropping session_ matters more than the cancel: the late feed callback then fails its
        // session check.
        if (session_->task) session_->task->cancel();
        session_ = nullptr;
    }
    beginCheck(true);
}

void SPUUpdater::checkForUpdatesInBackground() {
    // A background check never interrupts a running session of either kind.
    if (!started_ || session_) return;
    beginCheck(false);
}

// Both kinds of check start here; every early failure ends through finish, which shows the error
// to the person or only logs it.
void SPUUpdater::beginCheck(bool userInitiated) {
    auto session = std::make_shared<Session>();
    session->userInitiated = userInitiated;
    // The session becomes current before any callback can run, so the closures below can compare
    // against session_.
    session_ = session;
    std::weak_ptr<SPUUpdater> weak = weak_from_this();
    if (userInitiated) {
        // Stays off for the whole person-started session; finish restores it from started_.
        canCheckForUpdates_.set(false);
        // The person sees the check from its start, and may end it.
        driver_->showUserInitiatedUpdateCheck([weak, session] {
            auto self = weak.lock();
            // Cancel counts only while the feed is still being fetched; once an offer or download
            // is shown, this closure does nothing.
            if (!self || session != self->session_ || session->stage != Session::Stage::checking) return;
            self->finish(session);
        });
    }
    // A check counts from its start, whatever its end: a failing one waits its interval too.
    recordCheck();

    const auto url = feedURL();
    if (!url) return finish(session, failure(SUInvalidFeedURLError, localizedText("The update feed's address is missing.")));
    const SUNetworkPolicy policy = networkPolicy();
    // The message attributes any refusal by the policy to a non-HTTPS address.
    if (!policy.permits(*url)) {
        return finish(session, failure(SUInvalidFeedURLError,
                                       localizedText("The update feed's address \u201C%@\u201D is not a secure (HTTPS) one.",
                                                     {url->absoluteString()})));
    }
    URLRequest request(*url, policy.timeoutInterval);
    // Caps the size of the feed's body at maximumFeedSize.
    request.maximumResponseSize = maximumFeedSize;
    // Items are compared against the host's build number, not against its short version.
    const std::string hostVersion = infoString(*host_, "CFBundleVersion");
    // The feed is read and the item chosen on the session's queue, away from the interface.
    auto arrived = [weak, session, hostVersion, feedURL = *url](std::optional<Data> data,
                                                                std::shared_ptr<const HTTPURLResponse> response,
                                                                ErrorPtr error) {
        // Parsing happens here, away from the main queue; only the result crosses back.
        auto reading = readFeed(std::move(data), response, std::move(error), hostVersion, feedURL);
        DispatchQueue::main().async([weak, session, reading] {
            // Nothing runs if the updater is gone; feedArrived checks the session itself.
            if (auto self = weak.lock()) self->feedArrived(session, reading.error, reading.best);
        });
    };
    // However slowly a server sends it, a feed takes minutes at the most.
    URLSessionConfiguration configuration = policy.sessionConfiguration();
    // The resource timeout bounds the whole transfer, while the request's timeoutInterval bounds
    // each wait for data.
    configuration.timeoutIntervalForResource = policy.feedTransferInterval;
    session->task = URLSession(configuration).dataTask(request, std::move(arrived));
    session->task->resume();
}

void SPUUpdater::feedArrived(const std::shared_ptr<Session>& session, ErrorPtr error,
                             std::optional<SUAppcastItem> best) {
    // A cancelled or replaced check drops its late feed.
    if (session != session_) return;
    // The fetch is over; clearing the task keeps finish from cancelling a task that has already
    // ended.
    session->task = nullptr;
    if (error) return finish(session, error);
    std::weak_ptr<SPUUpdater> weak = weak_from_this();
    if (!best) {
        // A background check that finds nothing ends silently; a check the person started reports
        // that nothing was found.
        if (!session->userInitiated) return finish(session);
        // The acknowledgement may come from inside the driver's alert call, so finish is posted to
        // the main queue instead of running on the driver's stack.
        return driver_->showUpdateNotFound([weak, session] {
            DispatchQueue::main().async([weak, session] {
                if (auto self = weak.lock()) self->finish(session);
            });
        });
    }
    const bool critical = best->isCriticalUpdate(infoString(*host_, "CFBundleVersion"));
    const auto skipped = UserDefaults::standard().stringForKey(skippedVersionKey);
    // A skipped version holds back only background offers of that version or older; a critical
    // update or a check the person started is offered anyway. With "2.0" skipped, a background
    // best of "2.0" ends quietly and "2.1" is offered.
    if (!session->userInitiated && !critical && skipped &&
        SUStandardVersionComparator::compareVersion(best->versionString, *skipped) <= 0)
        return finish(session);

    session->item = *best;
    session->stage = Session::Stage::offered;
    // Also turned off when a background check reaches an offer, since the person now faces a
    // window.
    canCheckForUpdates_.set(false);
    const bool informational = best->isInformationOnlyUpdate(infoString(*host_, "CFBundleVersion"));
    driver_->showUpdateFound(session->item, SPUUserUpdateState{session->userInitiated, critical, informational},
                             [weak, session](SPUUserUpdateChoice choice) {
                                 // Posted like the not-found acknowledgement, so chose never runs
                                 // inside the driver's alert.
                                 DispatchQueue::main().async([weak, session, choice] {
                                     if (auto self = weak.lock()) self->chose(session, choice);
                                 });
                             });
}

void SPUUpdater::chose(const std::shared_ptr<Session>& session, SPUUserUpdateChoice choice) {
    // A stale reply, or a second reply to the same offer, is ignored once the stage has moved on
    // or the session has gone.
    if (session != session_ || session->stage != Session::Stage::offered) return;
    switch (choice) {
        case SPUUserUpdateChoice::install:
            // Choosing install on an information-only item opens a page instead of downloading
            // anything.
            if (session->item.isInformationOnlyUpdate(infoString(*host_, "CFBundleVersion"))) {
                // Only to be read about: its page, else its notes, in the browser.
                const std::string& page =
                    session->item.infoURL.empty() ? session->item.releaseNotesURL : session->item.infoURL;
                // Only a parseable address that the policy permits is opened; in every case the
                // session then ends.
                if (auto url = URL::string(page); url && networkPolicy().permits(*url)) NSWorkspace::shared().open(*url);
                return finish(session);
            }
            return download(session);
        case SPUUserUpdateChoice::skip:
            // Stores the version string that later background checks compare against.
            UserDefaults::standard().setString(session->item.versionString, skippedVersionKey);
            return finish(session);
        case SPUUserUpdateChoice::dismiss: return finish(session);
    }
}

// Downloading ---------------------------------------------------------------------------

void SPUUpdater::download(const std::shared_ptr<Session>& session) {
    const SUAppcastItem& item = session->item;
    // What would refuse the archive after the download refuses it before.
    if (infoString(*host_, publicKeyKey).empty()) {
        return finish(session, failure(SUNoPublicKeyError, localizedText("The update cannot be checked: the application has "
                                                                         "no public key to check updates with, so it was "
                                                                         "not installed.")));
    }
    if (item.edSignature.empty())
        return finish(session, failure(SUSignatureError, localizedText("The update is not signed, so it was not installed.")));
    // A missing, zero or oversized length is refused; the length is needed because the download is
    // capped at exactly that many bytes.
    if (!item.contentLength || *item.contentLength == 0 || *item.contentLength > maximumArchiveSize) {
        return finish(session,
                      failure(SUDownloadError, localizedText("The update feed gives no usable length for the update's archive.")));
    }
    const SUNetworkPolicy policy = networkPolicy();
    const auto url = URL::string(item.fileURL);
    if (!url || !policy.permits(*url)) {
        return finish(session, failure(SUDownloadError,
                                       localizedText("The update's address \u201C%@\u201D is not a secure (HTTPS) one.",
                                                     {item.fileURL})));
    }

    // The stage moves before the window shows, so the cancel closure below accepts a press at
    // once.
    session->stage = Session::Stage::downloading;
    std::weak_ptr<SPUUpdater> weak = weak_from_this();
    driver_->showDownloadInitiated([weak, session] {
        auto self = weak.lock();
        // Cancel works only while the archive is downloading; after that the closure does nothing.
        if (!self || session != self->session_ || session->stage != Session::Stage::downloading) return;
        if (session->task) session->task->cancel();
        self->finish(session);
    });
    // The driver receives the total before any data, so the bar has its maximum from the start.
    driver_->showDownloadDidReceiveExpectedContentLength(*item.contentLength);

    URLRequest request(*url, policy.timeoutInterval);
    // Not a byte more than the feed announced.
    request.maximumResponseSize = static_cast<std::size_t>(*item.contentLength);
    auto arrived = [weak, session](std::optional<Data> data, std::shared_ptr<const HTTPURLResponse> response,
                                   ErrorPtr error) {
        // The whole body moves into the main-queue block; mutable lets downloadArrived take it by
        // move.
        DispatchQueue::main().async([weak, session, data = std::move(data), response, error]() mutable {
            if (auto self = weak.lock()) self->downloadArrived(session, std::move(data), response, error);
        });
    };
    session->task = URLSession(policy.sessionConfiguration()).dataTask(request, std::move(arrived));
    session->progressTimer = DispatchSourceTimer::make(DispatchQueue::main());
    // Progress is polled every 100 ms on the main queue instead of being pushed by each data
    // callback.
    session->progressTimer->schedule(std::chrono::milliseconds(100), std::chrono::milliseconds(100));
    session->progressTimer->setEventHandler([weak, session] {
        if (auto self = weak.lock()) self->reportProgress(session);
    });
    session->progressTimer->resume();
    // The timer starts before the task, so early ticks may find nothing new; reportProgress skips
    // zero deltas.
    session->task->resume();
}

void SPUUpdater::reportProgress(const std::shared_ptr<Session>& session) {
    // Ticks after the task has been cleared or the session replaced are ignored.
    if (session != session_ || !session->task) return;
    const std::int64_t received = session->task->countOfBytesReceived();
    if (received <= session->reported) return;
    // With 300 000 bytes reported and 512 000 received, 212 000 is sent and reported becomes 512
    // 000.
    driver_->showDownloadDidReceiveData(static_cast<std::uint64_t>(received - session->reported));
    session->reported = received;
}

void SPUUpdater::downloadArrived(const std::shared_ptr<Session>& session, std::optional<Data> data,
                                 std::shared_ptr<const HTTPURLResponse> response, ErrorPtr error) {
    if (session != session_ || session->stage != Session::Stage::downloading) return;
    // The timer stops on every outcome, error or not.
    session->progressTimer.reset();
    const std::uint64_t expected = *session->item.contentLength;
    if (error) {
        // The cap set from the feed's length tripped, so this is reported as a size mismatch with
        // the feed rather than as a network fault.
        if (error->code() == NSURLErrorDataLengthExceedsMaximum)
            return failDownload(session, downloadFailure(localizedText("The update's archive is larger than the update feed says.")));
        return failDownload(session, downloadFailure(error->localizedDescription(), error));
    }
    if (response && response->statusCode() != 200) {
        return failDownload(session, downloadFailure(
                                        localizedText("The server answered with status %@.", {std::to_string(response->statusCode())})));
    }
    // A body whose size differs from the feed's length fails even with status 200; the size must
    // match before any signature work.
    if (!data || data->count() != expected) {
        return failDownload(session, downloadFailure(localizedText("The archive has %1$@ bytes, but the update feed says %2$@.",
                                                                   {std::to_string(data ? data->count() : 0),
                                                                    std::to_string(expected)})));
    }
    // Clearing the task stops reportProgress and keeps finish from cancelling a finished fetch.
    session->task = nullptr;
    // What the progress display has not seen yet.
    if (static_cast<std::int64_t>(expected) > session->reported)
        driver_->showDownloadDidReceiveData(expected - static_cast<std::uint64_t>(session->reported));
    // reported now equals the full length; with 3 900 000 of 4 000 000 already shown, the last 100
    // 000 went to the driver just above.
    session->reported = static_cast<std::int64_t>(expected);
    // The delegate hears about the downloaded item before extraction starts.
    if (auto delegate = delegate_.lock()) delegate->updater(*this, session->item);

    // From here on the cancel closure refuses, because the stage is no longer downloading, so
    // unpacking cannot be cancelled.
    session->stage = Session::Stage::installing;
    driver_->showDownloadDidStartExtractingUpdate();
    std::weak_ptr<SPUUpdater> weak = weak_from_this();
    // Away from the interface; nothing is unpacked unless the signature holds.
    DispatchQueue::global(QoS::userInitiated)
        .async([weak, session, archive = std::move(*data), signature = session->item.edSignature, host = host_] {
            auto result = unpack(archive, signature, *host);
            DispatchQueue::main().async([weak, session, result] {
                auto self = weak.lock();
                // A session that ended in the meantime drops the result.
                if (!self || session != self->session_) return;
                // On failure, unpack has already removed any staging folder.
                if (result.error) return self->finish(session, result.error);
                self->install(session, result.staging, result.candidate);
            });
        });
}

void SPUUpdater::failDownload(const std::shared_ptr<Session>& session, const ErrorPtr& error) {
    // The delegate hears about failed downloads, not failed checks, before finish shows or logs
    // the error.
    if (auto delegate = delegate_.lock()) delegate->updater(*this, session->item, *error);
    finish(session, error);
}

// Installing ----------------------------------------------------------------------------

void SPUUpdater::install(const std::shared_ptr<Session>& session, const std::string& staging,
                         const std::string& candidate) {
    driver_->showInstallingUpdate();
    ErrorPtr failure;
    try {
        // A thrown error is kept and becomes the session's failure after the cleanup below.
        SUInstaller::swap(host_->bundleURL().path(), candidate);
    } catch (const Error& error) {
        failure = makeError(error);
    }
    // The staging folder now holds the old bundle, or the refused new one.
    std::error_code ignored;
    // Removed on either outcome, before any relaunch, so nothing is left beside the application.
    std::filesystem::remove_all(staging, ignored);
    if (failure) return finish(session, failure);
    relaunch(session);
}

void SPUUpdater::relaunch(const std::shared_ptr<Session>& session) {
    NSWorkspace::OpenConfiguration configuration;
    auto arguments = ProcessInfo::processInfo().arguments();
    // Passes on the current arguments except the first, the executable path.
    if (!arguments.empty()) configuration.arguments.assign(arguments.begin() + 1, arguments.end());
    // The new program must not hand its start over to this one, which is about to end.
    configuration.createsNewApplicationInstance = true;
    std::weak_ptr<SPUUpdater> weak = weak_from_this();
    NSWorkspace::shared().openApplication(host_->bundleURL(), configuration, [weak, session](ErrorPtr error) {
        DispatchQueue::main().async([weak, session, error] {
            auto self = weak.lock();
            if (!self || session != self->session_) return;
            if (error) {
                return self->finish(session, failure(SURelaunchError,
                                                     localizedText("The update was installed, but the application "
                                                                   "could not be started again. Start it yourself to "
                                                                   "use the new version."),
                                                     error));
            }
            // finish runs before terminate, so the windows close and session_ is cleared before
            // the process ends.
            self->finish(session);
            NSApplication::shared().terminate(nullptr);
        });
    });
}

// Ending --------------------------------------------------------------------------------

void SPUUpdater::finish(const std::shared_ptr<Session>& session, ErrorPtr error) {
    // Only the current session may finish, so a second finish for the same session does nothing.
    if (session != session_) return;
    // Cleared first, so anything the teardown below sets off finds no current session.
    session_ = nullptr;
    if (session->userInitiated) driver_->dismissUserInitiatedUpdateCheck();
    session->progressTimer.reset();
    if (session->task) session->task->cancel();
    // The progress window exists only from the downloading stage on, so earlier stages skip this
    // dismiss.
    if (session->stage >= Session::Stage::downloading) driver_->dismissUpdateInstallation();
    // Turned back on only if the updater has started.
    canCheckForUpdates_.set(started_);
    // An empty nextCheck_ means the timer fired during this session or none was set, so a new one
    // is scheduled; a timer still pending is kept.
    if (!nextCheck_) scheduleNextCheck();
    // A clean end shows nothing.
    if (!error) return;
    // A person follows a check they started, and any update they were shown.
    if (session->userInitiated || session->stage != Session::Stage::checking) driver_->showUpdaterError(*error, [] {});
    else quietly(*error);
}

}  // namespace sys
