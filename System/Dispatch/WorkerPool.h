#pragma once

#include "System/Dispatch/DispatchQueue.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace sys::detail {

// The threads behind every queue but the main one. A worker is added whenever work waits
// and no worker is idle, up to a cap, so a block that blocks cannot starve the rest; a
// worker idle for a while retires. Higher QoS work is picked first.
class WorkerPool {
public:
    static WorkerPool& shared();

    // `work` must not throw; the queues wrap user blocks before they get here.
    void submit(QoS qos, std::function<void()> work);

    std::size_t threadCount() const;

private:
    WorkerPool();
    void workerLoop();
    bool spawnLocked();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::array<std::deque<std::function<void()>>, 5> pending_;
    std::size_t pendingCount_ = 0;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    std::size_t maxThreads_;
};

}  // namespace sys::detail
