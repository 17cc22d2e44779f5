#pragma once

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/detail/JobRing.h"
#include "System/Dispatch/detail/PoolJob.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace sys::detail {

// The waiting jobs of one worker (or of the few that share it), one list per QoS. Its own
// worker takes from it first; idle workers steal from it. Each queue has its own lock and
// cache line, so producers and workers rarely meet on the same one.
class alignas(64) WorkerQueue {
public:
    static constexpr std::size_t qosCount = 5;

    void push(QoS qos, PoolJob job);
    // Takes the oldest job of the highest QoS waiting here.
    bool pop(PoolJob& job);

    // One bit per QoS with work waiting, bit 0 for background; read without the lock, so
    // a hint that may be a moment old, except that push() publishes it in the same total
    // order as the pool's idle counts (see WorkerPool).
    unsigned waiting() const { return waiting_.load(); }
    // Jobs taken from this queue so far: the pool's sign of progress.
    std::uint64_t taken() const { return taken_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::array<JobRing, qosCount> rings_;
    std::atomic<unsigned> waiting_{0};
    std::atomic<std::uint64_t> taken_{0};
};

}  // namespace sys::detail
