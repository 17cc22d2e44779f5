#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/NSKeyValueObserving.h"
#include "System/Foundation/NSProgress.h"
#include "System/Foundation/NSThread.h"
#include "System/Foundation/URL.h"
#include "System/Services/PHPickerResult.h"

namespace corvale {

// Hears a photo task's reports, always on the main queue.
class PhotoTaskDelegate {
public:
    virtual ~PhotoTaskDelegate() = default;
    // The overall fraction: failed items count as done, the others by how much of them
    // has been loaded.
    virtual void photoTaskProgress(float progress) = 0;
    // Once, when every item has been copied or has failed: the copies in the order they
    // finished, and the import folder (where it would have been, when it could not be made).
    virtual void photoTaskFinished(const std::vector<sys::URL>& urls, const sys::URL& folder) = 0;
};

// Copies the files of picked items into a new folder "TMP/yyyyMMdd-HHmmss-FS<count>" under
// Documents. Make it with make_shared, set the delegate, start it; the thread makes the
// folder and starts the loads, which finish on the providers' threads. The loads hold the
// task until the last report.
class PhotoTask : public sys::NSThread, public sys::NSKeyValueObserving {
public:
    explicit PhotoTask(std::vector<sys::PHPickerResult> pickResult);
    ~PhotoTask() override;

    std::shared_ptr<PhotoTaskDelegate> delegate() const;
    // Set before starting; held strongly.
    void setDelegate(std::shared_ptr<PhotoTaskDelegate> delegate);

    void observeValue(const std::string& keyPath, const void* object) override;

protected:
    void main() override;

private:
    std::shared_ptr<PhotoTask> self();
    void itemDone(bool isError);
    void progressChanged(float progress);
    void loadItems();
    void loaded(const std::optional<sys::URL>& tempURL, const sys::ErrorPtr& error);

    std::optional<sys::URL> docTmpDir_;
    sys::URL folder_;  // the folder meant, for the report when it could not be made
    mutable std::mutex delegateMutex_;
    std::shared_ptr<PhotoTaskDelegate> delegate_;
    std::vector<sys::PHPickerResult> pickResult_;
    std::vector<sys::URL> finalResults_;              // on the task's queue
    std::size_t currentFinishedCount_ = 0;            // on the main queue
    std::size_t currentErrorCount_ = 0;               // on the main queue
    bool finished_ = false;                           // on the main queue
    std::vector<std::shared_ptr<sys::NSProgress>> progressHub_;  // on the task's queue
    std::optional<sys::DispatchQueue> queue_;
};

}  // namespace corvale
