/*
 * Keeps one shared list of observer records under a mutex. addObserver wraps the name, sender,
 * optional queue and block in a shared record and appends it; removeObserver flags the record
 * removed and drops it from the list; post copies the matching records under the lock, then calls
 * their blocks with the lock released. Each block checks the removed flag just before it runs, so
 * a block that was collected or queued before its observer was removed is skipped.
 */
#include "System/Foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace sys {

class NotificationObserver {
public:
    std::string name;
    const void* object = nullptr;
    std::optional<DispatchQueue> queue;
    NotificationCenter::Block block;
    // Atomic because removeObserver sets it on one thread while post or a queued task may read it
    // on another.
    std::atomic<bool> removed{false};

    // An empty name and a null object act as wildcards; both tests must pass.
    bool matches(const Notification& notification) const {
        return (name.empty() || name == notification.name) &&
               (object == nullptr || object == notification.object);
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationObserverToken NotificationCenter::addObserver(std::string name, const void* object,
                                                          std::optional<DispatchQueue> queue,
                                                          Block block) {
    auto observer = std::make_shared<NotificationObserver>();
    observer->name = std::move(name);
    observer->object = object;
    observer->queue = std::move(queue);
    observer->block = std::move(block);
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
    return observer;
}

void NotificationCenter::removeObserver(const NotificationObserverToken& observer) {
    if (!observer) return;
    // Set before taking the lock, so a post that already copied this record sees the flag without
    // waiting.
    observer->removed = true;
    std::lock_guard lock(mutex_);
    // Compares pointers; removing a token that is not in the list changes nothing.
    std::erase(observers_, observer);
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<NotificationObserverToken> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& observer : observers_)
            if (observer->matches(notification)) matching.push_back(observer);
    }
    // Blocks run outside the lock, so they may add and remove observers.
    for (auto& observer : matching) {
        if (!observer->queue) {
            if (!observer->removed) observer->block(notification);
            continue;
        }
        // The task holds its own copy of the record and the notification, so both outlive removal
        // from the list.
        observer->queue->async([observer, notification] {
            if (!observer->removed) observer->block(notification);
        });
    }
}

}  // namespace sys
