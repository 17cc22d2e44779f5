#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace sys {

// Runs a block once for the lifetime of the token, whichever thread comes first; the
// others wait until it has run. If the block throws, the next caller tries again.
// (Not std::call_once: after a throwing block some of its implementations hang.)
class DispatchOnce {
public:
    template <class F>
    void perform(F&& block) {
        if (done_.load(std::memory_order_acquire)) return;
        std::lock_guard lock(mutex_);
        if (done_.load(std::memory_order_relaxed)) return;
        std::forward<F>(block)();
        done_.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> done_{false};
    std::mutex mutex_;
};

}  // namespace sys
