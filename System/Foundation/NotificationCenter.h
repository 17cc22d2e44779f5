#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/Dispatch/DispatchQueue.h"

namespace sys {

// A posted notification: its name and the object that posted it (compared by identity).
struct Notification {
    std::string name;
    const void* object = nullptr;
};

// What addObserver hands back; removing it ends the observation.
class NotificationObserver;
using NotificationObserverToken = std::shared_ptr<NotificationObserver>;

// Notifications within the process. Thread-safe; an observer may remove itself or others
// from its own block.
class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Observes notifications of `name` (empty: every name) from `object` (null: any sender).
    // With a queue the block runs there, later; without one, on the posting thread during
    // post(). A block still queued when its observer is removed does not run.
    NotificationObserverToken addObserver(std::string name, const void* object,
                                          std::optional<DispatchQueue> queue, Block block);
    void removeObserver(const NotificationObserverToken& observer);
    void post(const Notification& notification);

private:
    std::mutex mutex_;
    std::vector<NotificationObserverToken> observers_;
};

}  // namespace sys
