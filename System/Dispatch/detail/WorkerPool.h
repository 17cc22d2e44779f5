#pragma once

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/detail/PoolJob.h"
#include "System/Dispatch/detail/WorkerQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace sys::detail {

// The threads behind every queue but the main one.
//
// Each core has a queue of waiting jobs; a worker takes from its own first (now and then
// from the others first, so no queue is left behind), then steals from the others, the
// highest QoS it sees first. A block submitted from a worker goes to that worker's queue,
// one from any other thread to the next queue in its turn.
//
// Waking is the expensive part, so it is rationed: a worker that runs dry searches for a
// moment before it sleeps (a few at a time; more would crowd the queues), a submission
// wakes a sleeper only when no worker is searching, and the one woken wakes the next when
// it finds work and more is waiting. A burst thus wakes the pool one worker at a time,
// never the whole herd for each block.
//
// Up to one worker per core is started as work arrives. Beyond that a watcher adds one
// more each time waiting work has not moved for a moment, up to a cap, so blocks that
// block cannot starve the rest, while a flood of short blocks does not fill the machine
// with threads. A worker that waits inside dispatch itself (a group, the main queue, a
// serial queue, a once) raises that cap by one while it waits: what it waits for may need
// a worker, and a cap filled with such waiters would wait forever. A worker asleep for a
// while retires.
class WorkerPool {
public:
    static WorkerPool& shared();

    void submit(QoS qos, PoolJob job);

    std::size_t threadCount() const;
    // True on a thread of the pool.
    static bool onWorker();
    // Called by a worker about to wait for other work, and when it is done.
    void beginBlockedWait();
    void endBlockedWait();
    // Workers asleep, waiting for work.
    std::size_t sleepingCount() const;

private:
    WorkerPool();

    void workerLoop(std::size_t home);
    bool findWork(std::size_t home, PoolJob& job, bool othersFirst);
    bool steal(std::size_t home, PoolJob& job);
    bool search(std::size_t home, PoolJob& job);
    void stopSearching();
    bool park(std::size_t home, bool searching);
    void needWorker();
    void wakeOne();
    bool spawnLocked();
    bool anyWork() const;
    std::uint64_t taken() const;
    bool starving() const;
    void pokeWatcher();
    void watchLoop();

    const std::size_t coreThreads_;
    const std::size_t maxThreads_;
    // However many wait: hundreds of waiters still get their threads, and a program that
    // blocks without end cannot fill the machine with them.
    const std::size_t hardMaxThreads_;
    std::unique_ptr<WorkerQueue[]> queues_;  // one per core
    const std::size_t queueCount_;
    const std::size_t maxSearchers_;

    // Searching, sleeping and all workers, packed in one word so that one read sees them
    // together (see Counts in the source).
    alignas(64) std::atomic<std::uint64_t> counts_{0};
    std::atomic<std::size_t> blocked_{0};

    alignas(64) mutable std::mutex parkMutex_;
    std::condition_variable woken_;
    std::size_t wakeTokens_ = 0;          // sleepers told to search, not yet up
    std::vector<std::size_t> homeUsers_;  // workers per queue, to place a new one

    enum class Watcher { unstarted, awake, asleep };
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    std::atomic<Watcher> watcher_{Watcher::unstarted};
};

}  // namespace sys::detail
