#include "System/Dispatch/detail/WorkerPool.h"

#include "System/Base/Fatal.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace sys::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough that a burst of work reuses its threads, short enough not to hoard them.
constexpr auto idleRetirement = std::chrono::seconds(5);
// How long waiting work may stand still, every worker busy, before one more is added.
constexpr auto starvationPatience = std::chrono::milliseconds(5);
// How long a worker that ran dry keeps looking before it sleeps: enough to catch the next
// block of a steady stream without a wake-up, little enough not to burn a core for long.
// Longer searches measured slower, not faster: searchers contend with the producers for the
// queues' cache lines.
constexpr auto searchTime = std::chrono::microseconds(20);
// Past this part of the search the worker yields its core between looks.
constexpr auto spinTime = std::chrono::microseconds(10);
// Every so many jobs a worker looks at the other queues before its own, so that work queued
// behind a blocked worker, or on a queue whose worker retired, is taken even while every
// other worker has a steady stream of its own.
constexpr unsigned fairnessInterval = 31;

// The pool's idle counts in one word: searching workers (looking for work, not running
// any), sleeping workers (parked, not yet told to search) and all workers, 16 bits each.
// Every change is one atomic step, so a reader never sees a worker counted twice or not at
// all.
struct Counts {
    static constexpr std::uint64_t searcher = 1;
    static constexpr std::uint64_t sleeper = std::uint64_t{1} << 16;
    static constexpr std::uint64_t thread = std::uint64_t{1} << 32;
    static constexpr std::size_t limit = 0xffff;

    std::uint64_t word;

    std::size_t searching() const { return word & limit; }
    std::size_t sleeping() const { return (word >> 16) & limit; }
    std::size_t threads() const { return (word >> 32) & limit; }
};

constexpr std::size_t noHome = static_cast<std::size_t>(-1);

// The queue of the worker running on this thread; noHome on other threads.
thread_local std::size_t homeQueue = noHome;
// The queue that the next block of a thread that is no worker goes to. Threads start at
// different places, so several producers do not march over the queues in step.
thread_local std::size_t nextQueue = std::hash<std::thread::id>{}(std::this_thread::get_id());

void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

WorkerPool& WorkerPool::shared() {
    // Never destroyed: detached workers may still hold it while the process exits.
    static WorkerPool* pool = new WorkerPool();
    return *pool;
}

WorkerPool::WorkerPool()
    : coreThreads_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 1024)),
      maxThreads_(std::max<std::size_t>(64, 4 * coreThreads_)),
      hardMaxThreads_(std::min<std::size_t>(Counts::limit, std::max<std::size_t>(512, 8 * coreThreads_))),
      queues_(std::make_unique<WorkerQueue[]>(coreThreads_)),
      queueCount_(coreThreads_),
      maxSearchers_(std::max<std::size_t>(1, coreThreads_ / 4)),
      homeUsers_(coreThreads_, 0) {}

std::size_t WorkerPool::threadCount() const { return Counts{counts_.load()}.threads(); }

std::size_t WorkerPool::sleepingCount() const { return Counts{counts_.load()}.sleeping(); }

bool WorkerPool::onWorker() { return homeQueue != noHome; }

void WorkerPool::beginBlockedWait() {
    blocked_.fetch_add(1);
    // The watcher sleeps once the pool reached its cap; with the cap raised, waiting work
    // may now get a worker.
    if (anyWork()) pokeWatcher();
}

void WorkerPool::endBlockedWait() { blocked_.fetch_sub(1); }

void WorkerPool::submit(QoS qos, PoolJob job) {
    std::size_t target = homeQueue != noHome ? homeQueue : nextQueue++ % queueCount_;
    queues_[target].push(qos, std::move(job));
    needWorker();
}

// Work is waiting: makes sure a worker will look for it. The caller published the work
// before this reads the counts, and a searcher reads the queues after it stops counting
// itself, so one of the two always sees the other (both in the same total order).
void WorkerPool::needWorker() {
    Counts counts{counts_.load()};
    // A searcher finds the work, or hands the search on when it stops.
    if (counts.searching() > 0) return;
    if (counts.sleeping() > 0 || counts.threads() < coreThreads_) {
        wakeOne();
    } else {
        pokeWatcher();
    }
}

void WorkerPool::wakeOne() {
    std::unique_lock lock(parkMutex_);
    Counts counts{counts_.load()};
    if (counts.searching() > 0) return;
    if (counts.sleeping() > 0) {
        // The waker makes the sleeper a searcher, so the submissions that follow before it
        // is up wake no one else.
        counts_.fetch_add(Counts::searcher - Counts::sleeper);
        ++wakeTokens_;
        lock.unlock();
        woken_.notify_one();
        return;
    }
    if (counts.threads() < coreThreads_ && spawnLocked()) return;
    lock.unlock();
    pokeWatcher();
}

bool WorkerPool::spawnLocked() {
    auto home = static_cast<std::size_t>(std::min_element(homeUsers_.begin(), homeUsers_.end()) -
                                         homeUsers_.begin());
    // Counted before it starts: it begins as a searcher and may stop searching at once.
    Counts before{counts_.fetch_add(Counts::thread + Counts::searcher)};
    try {
        std::thread([this, home] { workerLoop(home); }).detach();
    } catch (const std::system_error& error) {
        counts_.fetch_sub(Counts::thread + Counts::searcher);
        // Without any worker nothing submitted would ever run.
        if (before.threads() == 0) fatal(std::string("cannot start a dispatch worker thread: ") + error.what());
        return false;
    }
    ++homeUsers_[home];
    return true;
}

void WorkerPool::workerLoop(std::size_t home) {
    homeQueue = home;
    bool searching = true;  // spawned or woken as a searcher
    unsigned jobs = 0;
    PoolJob job;
    for (;;) {
        bool found = findWork(home, job, ++jobs % fairnessInterval == 0);
        if (!found && !searching && Counts{counts_.load()}.searching() < maxSearchers_) {
            counts_.fetch_add(Counts::searcher);
            searching = true;
        }
        // With enough searchers about, one more would only crowd them: it sleeps at once.
        if (!found && searching) found = search(home, job);
        if (!found) {
            if (!park(home, searching)) return;
            searching = true;
            continue;
        }
        if (searching) {
            searching = false;
            stopSearching();
        }
        job.run();
        job = PoolJob();  // its captures go now, not when the next job comes
    }
}

bool WorkerPool::findWork(std::size_t home, PoolJob& job, bool othersFirst) {
    if (othersFirst && steal(home, job)) return true;
    return queues_[home].pop(job) || steal(home, job);
}

// Takes the highest QoS waiting on another queue; between equals, from the nearest one.
bool WorkerPool::steal(std::size_t home, PoolJob& job) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::size_t best = home;
        int bestLevel = 0;
        for (std::size_t step = 1; step < queueCount_; ++step) {
            std::size_t i = home + step;
            if (i >= queueCount_) i -= queueCount_;
            int level = std::bit_width(queues_[i].waiting());
            if (level > bestLevel) {
                best = i;
                bestLevel = level;
            }
        }
        if (bestLevel == 0) return false;
        if (queues_[best].pop(job)) return true;  // else another worker was quicker: look again
    }
    return false;
}

bool WorkerPool::search(std::size_t home, PoolJob& job) {
    auto start = Clock::now();
    for (;;) {
        auto spent = Clock::now() - start;
        if (spent >= searchTime) return false;
        if (spent < spinTime) {
            for (int i = 0; i < 16; ++i) spinPause();
        } else {
            std::this_thread::yield();
        }
        if (findWork(home, job, false)) return true;
    }
}

void WorkerPool::stopSearching() {
    Counts before{counts_.fetch_sub(Counts::searcher)};
    // The last searcher to stop hands the search on when work still waits: a submission
    // that saw it searching woke no one.
    if (before.searching() == 1 && anyWork()) needWorker();
}

bool WorkerPool::park(std::size_t home, bool searching) {
    counts_.fetch_add(searching ? Counts::sleeper - Counts::searcher : Counts::sleeper);
    // A last look, now that a submission would count this worker asleep and wake it: work
    // that came before that was submitted while this worker still looked awake. The worker
    // woken may be this one.
    if (anyWork()) needWorker();
    std::unique_lock lock(parkMutex_);
    if (!woken_.wait_for(lock, idleRetirement, [this] { return wakeTokens_ > 0; })) {
        counts_.fetch_sub(Counts::sleeper + Counts::thread);
        --homeUsers_[home];
        return false;
    }
    --wakeTokens_;
    return true;
}

bool WorkerPool::anyWork() const {
    for (std::size_t i = 0; i < queueCount_; ++i) {
        if (queues_[i].waiting() != 0) return true;
    }
    return false;
}

std::uint64_t WorkerPool::taken() const {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < queueCount_; ++i) sum += queues_[i].taken();
    return sum;
}

// Work waits, every worker is busy, and the pool may still grow: to its cap, plus one for
// each worker that waits inside dispatch.
bool WorkerPool::starving() const {
    Counts counts{counts_.load()};
    const std::size_t cap = std::min(hardMaxThreads_, maxThreads_ + blocked_.load());
    return counts.searching() == 0 && counts.sleeping() == 0 && counts.threads() >= coreThreads_ &&
           counts.threads() < cap && anyWork();
}

void WorkerPool::pokeWatcher() {
    if (watcher_.load() == Watcher::awake) return;
    std::lock_guard lock(watchMutex_);
    Watcher state = watcher_.load();
    if (state == Watcher::awake) return;
    if (state == Watcher::unstarted) {
        try {
            std::thread([this] { watchLoop(); }).detach();
        } catch (const std::system_error&) {
            // No watcher, and no second try for each block: the pool stays at one worker
            // per core.
        }
    }
    watcher_.store(Watcher::awake);
    watchWake_.notify_one();
}

void WorkerPool::watchLoop() {
    std::unique_lock lock(watchMutex_);
    for (;;) {
        if (!starving()) {
            // Asleep is announced before the last look, so a poke in between is not lost.
            watcher_.store(Watcher::asleep);
            if (starving()) {
                watcher_.store(Watcher::awake);
                continue;
            }
            watchWake_.wait(lock, [this] { return watcher_.load() != Watcher::asleep; });
            continue;
        }
        auto seen = taken();
        auto deadline = Clock::now() + starvationPatience;
        while (watchWake_.wait_until(lock, deadline) != std::cv_status::timeout) {}
        if (starving() && taken() == seen) {
            std::lock_guard park(parkMutex_);
            spawnLocked();
        }
    }
}

}  // namespace sys::detail
