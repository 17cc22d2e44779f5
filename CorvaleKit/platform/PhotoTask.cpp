/*
 * Copies the files behind photo-picker results into a new time-stamped folder under Documents and
 * reports progress and the result to a delegate. main names and creates the folder, then starts
 * loadItems. loadItems asks each item provider for a file and observes the progress of each load.
 * Each load's handler copies its file in and calls itemDone. The URL and progress lists are
 * touched only inside sync calls on queue_, while the counts and the finished flag are changed on
 * the main queue. When failed plus finished items equal the number of results, the delegate gets
 * the URLs and the folder, and the observers are removed.
 */
#include "CorvaleKit/platform/PhotoTask.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <iostream>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "System/Foundation/DateFormatter.h"
#include "System/Foundation/FileDescriptor.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/FileSupport.h"

namespace corvale {

namespace {

// Key path observed on each load's progress object; observeValue ignores any other key path.
constexpr const char* kFractionCompleted = "fractionCompleted";

// The line and its newline go out in one insertion, followed by a flush.
void printLine(const std::string& line) { std::cout << (line + '\n') << std::flush; }

void copyReplacing(const sys::URL& from, const sys::URL& to) {
    // Size and mode come from the open descriptor, so exactly st_size bytes are copied and the
    // copy keeps the source's permission bits.
    auto source = sys::FileDescriptor::open(from.path(), O_RDONLY);
    struct stat st {};
    if (!source || ::fstat(source.get(), &st) != 0) throw sys::fileError(errno, from.path(), sys::FileOperation::read);
    std::optional<sys::Error> failure;
    // A copy error is kept rather than thrown, and false is returned to replaceFileAtomically in
    // its place.
    const auto write = [&](int fd) {
        try {
            sys::copyFileContents(source.get(), fd, static_cast<std::uint64_t>(st.st_size), to.path());
            return true;
        } catch (const sys::Error& error) {
            failure = error;
            return false;
        }
    };
    try {
        // The mode is masked to its permission and special bits (07777), and no durability is
        // requested.
        sys::replaceFileAtomically(to.path(), write, st.st_mode & 07777, sys::Durability::none);
    } catch (const sys::Error& error) {
        throw failure ? *failure : error;  // the copy's own reason, where it failed
    }
}

}  // namespace

PhotoTask::PhotoTask(std::vector<sys::PHPickerResult> pickResult) : pickResult_(std::move(pickResult)) {}

PhotoTask::~PhotoTask() { printLine("Photo task released"); }

std::shared_ptr<PhotoTaskDelegate> PhotoTask::delegate() const {
    // The delegate can be read and set from different threads, so both go through the mutex, and a
    // copy of the pointer is returned.
    std::lock_guard lock(delegateMutex_);
    return delegate_;
}

void PhotoTask::setDelegate(std::shared_ptr<PhotoTaskDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

// The task must already be owned by a shared_ptr, because shared_from_this throws otherwise.
std::shared_ptr<PhotoTask> PhotoTask::self() {
    return std::static_pointer_cast<PhotoTask>(shared_from_this());
}

void PhotoTask::main() {
    auto& files = sys::FileManager::defaultManager();
    const auto documents = files.urls(sys::SearchPathDirectory::documentDirectory);
    // Without a Documents directory the task stops here: nothing is loaded and the delegate is
    // never told.
    if (documents.empty()) return;
    sys::DateFormatter formatter;
    formatter.setDateFormat("yyyyMMdd-HHmmss");
    // Three picked results give a name of the form TMP/<stamp>-FS3.
    const std::string name =
        "TMP/" + formatter.string(sys::Date::now()) + "-FS" + std::to_string(pickResult_.size());
    folder_ = documents.front().appendingPathComponent(name, true);
    try {
        files.createDirectory(folder_, true);
        // docTmpDir_ is set only when the folder was created; loaded counts every item as failed
        // when it is unset.
        docTmpDir_ = folder_;
    } catch (const sys::Error& error) {
        printLine(error.localizedDescription());
    }
    // Loading goes on even when the folder could not be made, so every result is still counted and
    // the report still comes.
    loadItems();
}

void PhotoTask::loadItems() {
    // The queue must exist before any load starts, because every handler and itemDone use it.
    queue_.emplace(CorvaleApp::bundleID() + ".file-processing-queue");
    // Every load handler captures this strong pointer and the task is registered as an observer,
    // so the task outlives each load.
    auto task = self();
    for (const auto& result : pickResult_) {
        const auto& provider = result.itemProvider;
        // A result with no provider or no type counts at once as a failed item, so the total can
        // still reach the result count.
        if (!provider || provider->registeredTypeIdentifiers().empty()) {
            queue_->sync([&] { itemDone(true); });
            continue;
        }
        // Only the provider's first registered type identifier is requested.
        auto progress = provider->loadFileRepresentation(
            provider->registeredTypeIdentifiers().front(),
            [task](std::optional<sys::URL> url, sys::ErrorPtr error) { task->loaded(url, error); });
        progress->addObserver(task, kFractionCompleted);
        // Progress objects are stored on the queue, where observeValue and the final report also
        // read them.
        queue_->sync([&] { progressHub_.push_back(progress); });
    }
}

void PhotoTask::loaded(const std::optional<sys::URL>& tempURL, const sys::ErrorPtr& error) {
    if (error) printLine(error->localizedDescription());
    // A failed load or a missing folder counts the item as failed.
    if (!tempURL || !docTmpDir_) {
        queue_->sync([&] { itemDone(true); });
        return;
    }
    // The destination keeps the temporary file's name, so two picks of one name end as one file.
    const auto dest = docTmpDir_->appendingPathComponent(tempURL->lastPathComponent());
    try {
        // The temporary file goes when this handler returns: copy it now. A file of the same
        // name is replaced in one rename, as two loads of one name may finish at once.
        copyReplacing(*tempURL, dest);
    } catch (const sys::Error& failure) {
        queue_->sync([&] { itemDone(true); });
        printLine(failure.localizedDescription());
        return;
    }
    // The URL is appended before itemDone in the same block, so the final report, which reads the
    // list on this queue later, includes it.
    queue_->sync([&] {
        finalResults_.push_back(dest);
        itemDone(false);
    });
}

// Runs on the task's queue; counting and reporting happen on the main queue.
void PhotoTask::itemDone(bool isError) {
    auto task = self();
    sys::DispatchQueue::main().async([task, isError] {
        // Counts are changed only here on the main queue, so they need no lock.
        if (isError) ++task->currentErrorCount_;
        else ++task->currentFinishedCount_;
        // With 5 results, 2 failed and 3 finished add up to 5 and the report runs; every earlier
        // call returns here.
        if (task->currentErrorCount_ + task->currentFinishedCount_ != task->pickResult_.size()) return;
        // Set before reporting so that later progress changes are dropped.
        task->finished_ = true;
        std::vector<sys::URL> urls;
        std::vector<std::shared_ptr<sys::NSProgress>> hub;
        // The progress list is swapped out empty, so any later observeValue sums nothing.
        task->queue_->sync([&] {
            urls = task->finalResults_;
            hub.swap(task->progressHub_);
        });
        // The folder reported is docTmpDir_ when it was created, and otherwise the intended
        // folder_ path.
        if (auto delegate = task->delegate()) delegate->photoTaskFinished(urls, task->docTmpDir_.value_or(task->folder_));
        for (const auto& progress : hub) progress->removeObserver(task.get(), kFractionCompleted);
    });
}

void PhotoTask::observeValue(const std::string& keyPath, const void*) {
    if (keyPath != kFractionCompleted) return;
    // Each fraction runs from 0 to 1, so the sum can reach the number of loads started.
    double sum = 0;
    queue_->sync([&] {
        for (const auto& progress : progressHub_) sum += progress->fractionCompleted();
    });
    progressChanged(static_cast<float>(sum));
}

void PhotoTask::progressChanged(float progress) {
    auto task = self();
    // The failed count is read on the main queue, where it is kept.
    sys::DispatchQueue::main().async([task, progress] {
        // A change that arrives after the final report would move the bar back.
        if (task->finished_) return;
        // With 4 results, 1 of them failed early and loads summing to 1.5, p is (1 + 1.5) / 4 =
        // 0.625.
        const float p = (static_cast<float>(task->currentErrorCount_) + progress) /
                        static_cast<float>(task->pickResult_.size());
        if (auto delegate = task->delegate()) delegate->photoTaskProgress(p);
    });
}

}  // namespace corvale
