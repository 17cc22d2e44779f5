#pragma once

// Internal to System/Combine.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "System/Combine/AnyCancellable.h"

namespace sys::detail {

// The subscribers of one publisher. send() calls each on the sender's thread, outside the
// lock, so a handler may subscribe or cancel; a handler cancelled before its turn in a send
// is not called. A subscription holds the list weakly: it outlives its publisher harmlessly.
template <class... Args>
class SubscriberList : public std::enable_shared_from_this<SubscriberList<Args...>> {
public:
    using Handler = std::function<void(const Args&...)>;

    AnyCancellable add(Handler handler) {
        auto entry = std::make_shared<Entry>();
        entry->handler = std::move(handler);
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(entry);
        }
        std::weak_ptr<SubscriberList> weakList = this->shared_from_this();
        std::weak_ptr<Entry> weakEntry = entry;
        return AnyCancellable([weakList, weakEntry] {
            auto entry = weakEntry.lock();
            if (!entry) return;
            entry->active.store(false);
            if (auto list = weakList.lock()) list->remove(entry.get());
        });
    }

    void send(const Args&... args) const {
        std::vector<std::shared_ptr<Entry>> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = entries_;
        }
        for (const auto& entry : snapshot) {
            if (entry->active.load()) entry->handler(args...);
        }
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return entries_.empty();
    }

private:
    struct Entry {
        Handler handler;
        std::atomic<bool> active{true};
    };

    void remove(const Entry* entry) {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [entry](const auto& e) { return e.get() == entry; });
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace sys::detail
