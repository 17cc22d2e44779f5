/*
 * Runs a path-equality search against the cloud drive store. start() queues a first gathering on
 * the query's queue, then registers a store change handler that queues update() on that same
 * queue. Both reach the query only through a weak pointer, so work queued for a released query
 * does nothing. gather() copies the predicate and scopes under the mutex, looks up the item
 * outside it and replaces results_. stop() clears started_, so queued work that runs afterwards
 * posts nothing.
 */
#include "System/Foundation/NSMetadataQuery.h"

#include "System/Foundation/NotificationCenter.h"
#include "System/Foundation/UbiquitousStore.h"

#include <utility>

namespace sys {

std::shared_ptr<NSMetadataQuery> NSMetadataQuery::make() {
    // new is used because the constructor is private; since queries come from make(), each is
    // owned by a shared_ptr when start() calls weak_from_this().
    return std::shared_ptr<NSMetadataQuery>(new NSMetadataQuery());
}

NSMetadataQuery::~NSMetadataQuery() {
    // Unregisters the change handler when the query is destroyed without stop() having been
    // called.
    if (changeHandler_) UbiquitousStore::shared().removeChangeHandler(changeHandler_);
}

void NSMetadataQuery::setOperationQueue(DispatchQueue queue) {
    std::lock_guard lock(mutex_);
    queue_ = std::move(queue);
}

void NSMetadataQuery::setSearchScopes(std::vector<std::string> scopes) {
    std::lock_guard lock(mutex_);
    scopes_ = std::move(scopes);
}

void NSMetadataQuery::setPredicate(NSPredicate predicate) {
    std::lock_guard lock(mutex_);
    predicate_ = std::move(predicate);
}

bool NSMetadataQuery::start() {
    DispatchQueue queue = DispatchQueue::main();
    {
        std::lock_guard lock(mutex_);
        // stopped_ is never cleared, so a stopped query cannot be started again.
        if (started_ || stopped_ || !predicate_) return false;
        started_ = true;
        // The queue is copied so that the async call happens outside the lock.
        queue = queue_;
    }
    std::weak_ptr<NSMetadataQuery> weak = weak_from_this();
    queue.async([weak] {
        auto query = weak.lock();
        // A stop() before this runs, or a query already released, means no notifications at all.
        if (!query || !query->isStarted()) return;
        query->post(NSMetadataQueryDidStartGatheringNotification);
        query->gather();
        // Checked again because stop() may come while gather() runs.
        if (query->isStarted()) query->post(NSMetadataQueryDidFinishGatheringNotification);
    });
    // Watched only after the first gathering is queued, so no update comes before it.
    int handler = UbiquitousStore::shared().addChangeHandler([weak, queue](const std::string&) {
        queue.async([weak] {
            if (auto query = weak.lock()) query->update();
        });
    });
    {
        std::lock_guard lock(mutex_);
        changeHandler_ = handler;
    }
    return true;
}

void NSMetadataQuery::stop() {
    // 0 stands for no registered handler; exchange clears it so the handler is removed only once.
    int handler = 0;
    {
        std::lock_guard lock(mutex_);
        started_ = false;
        stopped_ = true;
        handler = std::exchange(changeHandler_, 0);
    }
    // Removed outside the lock, as start() registers outside it.
    if (handler) UbiquitousStore::shared().removeChangeHandler(handler);
}

bool NSMetadataQuery::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::vector<NSMetadataItem> NSMetadataQuery::results() const {
    std::lock_guard lock(mutex_);
    return results_;
}

void NSMetadataQuery::post(const char* name) const {
    NotificationCenter::defaultCenter().post(Notification{name, this});
}

void NSMetadataQuery::gather() {
    std::optional<NSPredicate> predicate;
    bool searchesDrive = false;
    {
        std::lock_guard lock(mutex_);
        predicate = predicate_;
        for (const auto& scope : scopes_)
            searchesDrive = searchesDrive || scope == NSMetadataQueryUbiquitousDocumentsScope ||
                            scope == NSMetadataQueryUbiquitousDataScope ||
                            scope == NSMetadataQueryAccessibleUbiquitousExternalDocumentsScope;
    }
    std::vector<NSMetadataItem> found;
    // Only a path predicate combined with a drive scope can match; any other combination leaves
    // the results empty.
    if (searchesDrive && predicate && predicate->key() == NSMetadataItemPathKey) {
        // A path the store has no state for gives no results.
        if (auto state = UbiquitousStore::shared().itemState(predicate->value())) {
            std::map<std::string, MetadataValue> attributes{
                {NSMetadataItemPathKey, predicate->value()},
                {NSMetadataUbiquitousItemDownloadingStatusKey, state->downloadingStatus}};
            if (state->downloadingError)
                attributes[NSMetadataUbiquitousItemDownloadingErrorKey] = state->downloadingError;
            found.emplace_back(std::move(attributes));
        }
    }
    std::lock_guard lock(mutex_);
    // results_ is replaced whole, so an item that vanished from the store also vanishes from
    // results().
    results_ = std::move(found);
}

void NSMetadataQuery::update() {
    // Reached from queued work that may run after stop().
    if (!isStarted()) return;
    gather();
    if (isStarted()) post(NSMetadataQueryDidUpdateNotification);
}

}  // namespace sys
