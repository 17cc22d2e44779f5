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
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) waitForRunner(lock);
        if (done_.load(std::memory_order_relaxed)) return;
        std::forward<F>(block)();
        done_.store(true, std::memory_order_release);
    }

private:
    // Another thread runs the block, which may need a worker of the pool to finish: waits
    // for it as a waiter the pool makes room for.
    static void waitForRunner(std::unique_lock<std::mutex>& lock);

    std::atomic<bool> done_{false};
    std::mutex mutex_;
};

}  // namespace sys
