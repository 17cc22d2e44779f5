/*
 * Handles cloud-drive placeholders: name tests on a URL's last component, and two ways to get a
 * download and learn its outcome. startDownloading watches a metadata query on the main queue
 * through notification observers, while downloadICloudFile polls resource values with a main-queue
 * timer; each reports through a one-shot completion. The blocking wrappers hand that completion to
 * awaitResume, which parks the caller on a condition variable. On the main thread it instead keeps
 * running the main loop, so the main-queue callbacks that end the wait can still run.
 */
#include "CorvaleKit/foundation/URLCloudExt.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "System/Base/Fatal.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/DispatchSourceTimer.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/NSMetadataQuery.h"
#include "System/Foundation/NotificationCenter.h"
#include "System/Foundation/URLResourceValues.h"

namespace corvale {

namespace {

// Shared by the placeholder test and the real-name derivation, so the two agree on what a
// placeholder looks like.
constexpr std::string_view kPlaceholderMark = ".icloud";

// Starts the work, hands it the one resume call, and waits for it. The main thread keeps
// its loop running meanwhile, since the downloads report through it.
template <class T>
T awaitResume(const std::string& label, const std::function<void(std::function<void(T)>)>& start) {
    // Shared between the waiting caller and the resume callback, which may outlive this frame if
    // the work keeps its completion; the shared_ptr keeps it alive for both.
    struct State {
        std::mutex mutex;
        std::condition_variable resumed;
        std::optional<T> value;
    };
    auto state = std::make_shared<State>();
    // start may call resume at once on this thread, as when the download cannot be started; the
    // value is then already set and neither wait below blocks.
    start([state, label](T value) {
        {
            std::lock_guard lock(state->mutex);
            // A second resume would overwrite a value the caller may already have taken, so it
            // stops the process instead.
            if (state->value) sys::fatal(label + ": continuation resumed more than once");
            state->value.emplace(std::move(value));
        }
        state->resumed.notify_all();
        // Waking the main loop makes a runUntil in progress recheck isResumed at once rather than
        // at its next event.
        sys::RunLoop::main().wakeUp();
    });
    auto isResumed = [&state] {
        std::lock_guard lock(state->mutex);
        return state->value.has_value();
    };
    if (sys::DispatchQueue::isMainThread()) {
        // runUntil answers false when its 24-hour limit passes without the predicate holding; the
        // loop simply runs it again, so the wait has no overall limit.
        while (!sys::RunLoop::main().runUntil(isResumed, std::chrono::hours(24))) {
        }
    } else {
        std::unique_lock lock(state->mutex);
        state->resumed.wait(lock, [&state] { return state->value.has_value(); });
    }
    std::lock_guard lock(state->mutex);
    return std::move(*state->value);
}

}  // namespace

bool isICloudFile(const sys::URL& url) {
    // A substring test anywhere in the name: "report.pdf.icloud" matches, and so does
    // "a.icloud.txt".
    return url.lastPathComponent().find(kPlaceholderMark) != std::string::npos;
}

std::string displayName(const sys::URL& url) {
    return sys::percentDecode(url.lastPathComponent()).value_or("");
}

// Example: ".report.pdf.icloud" loses ".icloud" to give ".report.pdf", then its leading point to
// give "report.pdf".
sys::URL toRealFileURL(const sys::URL& url) {
    std::string name = url.lastPathComponent();
    // The search resumes at the erase point, so marks that follow one another are all removed.
    for (auto at = name.find(kPlaceholderMark); at != std::string::npos; at = name.find(kPlaceholderMark, at))
        name.erase(at, kPlaceholderMark.size());
    // The guard keeps erase off an empty name, for a component that was nothing but marks.
    if (!name.empty()) name.erase(0, 1);
    return url.deletingLastPathComponent().appendingPathComponent(name);
}

void startDownloading(const sys::URL& url, CloudDownloadCompletion completion) {
    try {
        sys::FileManager::defaultManager().startDownloadingUbiquitousItem(url);
    } catch (const sys::Error& error) {
        completion(sys::makeError(error));
        return;
    }
    // The query runs on the main queue, so every check below runs there and `finished` needs no
    // lock.
    auto query = sys::NSMetadataQuery::make();
    query->setOperationQueue(sys::DispatchQueue::main());
    query->setSearchScopes({sys::NSMetadataQueryUbiquitousDocumentsScope,
                            sys::NSMetadataQueryUbiquitousDataScope,
                            sys::NSMetadataQueryAccessibleUbiquitousExternalDocumentsScope});
    // Matches only the item whose path equals this URL's path exactly; only the first result is
    // read.
    query->setPredicate(sys::NSPredicate("%K = %@", sys::NSMetadataItemPathKey, url.path()));

    auto observers = std::make_shared<std::vector<sys::NotificationObserverToken>>();
    auto finished = std::make_shared<bool>(false);  // touched on the main queue only
    // Bound to all four query notifications, because the first result and later status changes may
    // arrive with any of them; `finished` keeps later notifications already queued from calling
    // the completion again.
    auto check = [query, observers, finished, completion](const sys::Notification&) {
        if (*finished) return;
        auto results = query->results();
        if (results.empty()) return;
        const auto& item = results.front();
        auto error = item.value(sys::NSMetadataUbiquitousItemDownloadingErrorKey);
        auto status = item.value(sys::NSMetadataUbiquitousItemDownloadingStatusKey);
        // A download error wins over the status; an error slot that is empty or of another type
        // counts as no error.
        if (auto* failure = std::get_if<sys::ErrorPtr>(&error); failure && *failure) {
            *finished = true;
            completion(*failure);
        } else if (auto* text = std::get_if<std::string>(&status);
                   text && *text == sys::NSMetadataUbiquitousItemDownloadingStatusCurrent) {
            *finished = true;
            completion(nullptr);
        } else {
            // Still downloading: keep the observers and wait for the next notification.
            return;
        }
        auto& center = sys::NotificationCenter::defaultCenter();
        for (const auto& observer : *observers) center.removeObserver(observer);
        // The tokens hold these checks, which hold the list: emptying it lets them all go.
        observers->clear();
        // Stopped only after the observers are gone, so stopping sends nothing to this check.
        query->stop();
    };
    auto& center = sys::NotificationCenter::defaultCenter();
    for (const char* name : {sys::NSMetadataQueryDidStartGatheringNotification,
                             sys::NSMetadataQueryDidFinishGatheringNotification,
                             sys::NSMetadataQueryDidUpdateNotification,
                             sys::NSMetadataQueryGatheringProgressNotification})
        observers->push_back(center.addObserver(name, query.get(), sys::DispatchQueue::main(), check));
    query->start();
}

void downloadFromiCloudIfNeeded(const sys::URL& url) {
    auto error = awaitResume<sys::ErrorPtr>(
        "downloadFromiCloudIfNeeded()",
        [&url](std::function<void(sys::ErrorPtr)> resume) { startDownloading(url, std::move(resume)); });
    // Rethrown as a sys::Error copied from the reported one.
    if (error) throw sys::Error(*error);
}

void downloadICloudFile(const sys::URL& url, std::function<void(bool)> completion) {
    try {
        sys::FileManager::defaultManager().startDownloadingUbiquitousItem(url);
    } catch (const sys::Error&) {
        if (completion) completion(false);
        return;
    }
    auto timer = sys::DispatchSourceTimer::make(sys::DispatchQueue::main());
    // First tick after 0.5 seconds, then every 0.5 seconds, all on the main queue.
    timer->schedule(std::chrono::milliseconds(500), std::chrono::milliseconds(500));
    // The handler keeps the timer alive until it cancels it (which drops the handler).
    timer->setEventHandler([timer, url, completion] {
        sys::URLResourceValues values;
        try {
            values = sys::resourceValues(url, {sys::URLResourceKey::ubiquitousItemDownloadingStatusKey,
                                               sys::URLResourceKey::ubiquitousItemDownloadingErrorKey});
        } catch (const sys::Error&) {
            return;  // not readable now: the next tick looks again
        }
        // Finished means current or holding an error; a true result needs current, so an errored
        // item reports false.
        bool current = values.ubiquitousItemDownloadingStatus == sys::NSURLUbiquitousItemDownloadingStatusCurrent;
        // A failed download never becomes current: polling on would wait forever.
        if (!current && !values.ubiquitousItemDownloadingError) return;
        timer->cancel();
        if (completion) completion(current);
    });
    timer->resume();
}

bool startDownloadICloudFile(const sys::URL& url) {
    // The resume callback is never empty, so downloadICloudFile always reports to it.
    return awaitResume<bool>("startDownloadICloudFile()", [&url](std::function<void(bool)> resume) {
        downloadICloudFile(url, std::move(resume));
    });
}

}  // namespace corvale
