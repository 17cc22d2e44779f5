#include "System/Dispatch/detail/WorkerQueue.h"

#include <bit>
#include <utility>

namespace sys::detail {

void WorkerQueue::push(QoS qos, PoolJob job) {
    auto level = static_cast<unsigned>(qos);
    std::lock_guard lock(mutex_);
    rings_[level].push(std::move(job));
    // Stored even when the bit is already set: the pool's wake-up check relies on this
    // store preceding its read of the idle counts.
    waiting_.store(waiting_.load(std::memory_order_relaxed) | (1u << level));
}

bool WorkerQueue::pop(PoolJob& job) {
    if (waiting_.load(std::memory_order_relaxed) == 0) return false;
    std::lock_guard lock(mutex_);
    unsigned waiting = waiting_.load(std::memory_order_relaxed);
    if (waiting == 0) return false;
    auto level = static_cast<unsigned>(std::bit_width(waiting) - 1);
    job = rings_[level].pop();
    if (rings_[level].empty()) waiting_.store(waiting & ~(1u << level), std::memory_order_release);
    taken_.store(taken_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

}  // namespace sys::detail
