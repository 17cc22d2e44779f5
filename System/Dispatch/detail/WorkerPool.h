#pragma once

#include "System/Dispatch/DispatchQueue.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace sys::detail {

// The threads behind every queue but the main one. Up to one worker per core is added
// whenever work waits and no worker is idle. Beyond that a watcher adds one more each time
// waiting work has not moved for a moment, up to a cap, so blocks that block cannot starve
// the rest, while a flood of short blocks does not fill the machine with threads. A worker
// idle for a while retires. Higher QoS work is picked first.
class WorkerPool {
public:
    static WorkerPool& shared();

    // `work` must not throw; the queues wrap user blocks before they get here.
    void submit(QoS qos, std::function<void()> work);

    std::size_t threadCount() const;

private:
    WorkerPool();
    void workerLoop();
    void watchLoop();
    bool spawnLocked();
    bool starvingLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::array<std::deque<std::function<void()>>, 5> pending_;
    std::size_t pendingCount_ = 0;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    std::size_t coreThreads_;
    std::size_t maxThreads_;
    std::uint64_t taken_ = 0;  // blocks picked up so far: the watcher's sign of progress
    std::condition_variable watcherWake_;
    bool watcherStarted_ = false;
};

}  // namespace sys::detail
