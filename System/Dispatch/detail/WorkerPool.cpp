#include "System/Dispatch/detail/WorkerPool.h"

#include "System/Base/Fatal.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

namespace sys::detail {

namespace {
// Long enough that a burst of work reuses its threads, short enough not to hoard them.
constexpr auto idleRetirement = std::chrono::seconds(5);
// How long waiting work may stand still, every worker busy, before one more is added.
constexpr auto starvationPatience = std::chrono::milliseconds(5);
}  // namespace

WorkerPool& WorkerPool::shared() {
    // Never destroyed: detached workers may still hold it while the process exits.
    static WorkerPool* pool = new WorkerPool();
    return *pool;
}

WorkerPool::WorkerPool()
    : coreThreads_(std::max<std::size_t>(2, std::thread::hardware_concurrency())),
      maxThreads_(std::max<std::size_t>(64, 4 * coreThreads_)) {}

void WorkerPool::submit(QoS qos, std::function<void()> work) {
    std::unique_lock lock(mutex_);
    pending_[static_cast<std::size_t>(qos)].push_back(std::move(work));
    ++pendingCount_;
    if (pendingCount_ > idle_) {
        if (threads_ < coreThreads_) {
            spawnLocked();
        } else if (threads_ < maxThreads_) {
            if (!watcherStarted_) {
                try {
                    std::thread([this] { watchLoop(); }).detach();
                    watcherStarted_ = true;
                } catch (const std::system_error&) {
                    // No watcher: the pool stays at one worker per core.
                }
            }
            watcherWake_.notify_one();
        }
    }
    bool idleWorker = idle_ > 0;
    lock.unlock();
    if (idleWorker) wake_.notify_one();
}

bool WorkerPool::starvingLocked() const {
    return pendingCount_ > idle_ && threads_ >= coreThreads_ && threads_ < maxThreads_;
}

void WorkerPool::watchLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!starvingLocked()) {
            watcherWake_.wait(lock);
            continue;
        }
        auto seen = taken_;
        auto deadline = std::chrono::steady_clock::now() + starvationPatience;
        watcherWake_.wait_until(lock, deadline, [&] { return std::chrono::steady_clock::now() >= deadline; });
        if (starvingLocked() && taken_ == seen) spawnLocked();
    }
}

std::size_t WorkerPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

bool WorkerPool::spawnLocked() {
    try {
        std::thread([this] { workerLoop(); }).detach();
    } catch (const std::system_error& error) {
        // Without any worker nothing submitted would ever run.
        if (threads_ == 0) fatal(std::string("cannot start a dispatch worker thread: ") + error.what());
        return false;
    }
    ++threads_;
    return true;
}

void WorkerPool::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (pendingCount_ > 0) {
            auto queue = std::find_if(pending_.rbegin(), pending_.rend(),
                                      [](const auto& q) { return !q.empty(); });
            std::function<void()> work = std::move(queue->front());
            queue->pop_front();
            --pendingCount_;
            ++taken_;
            lock.unlock();
            work();
            work = nullptr;  // release captures outside the lock
            lock.lock();
            continue;
        }
        ++idle_;
        bool woken = wake_.wait_for(lock, idleRetirement, [this] { return pendingCount_ > 0; });
        --idle_;
        if (!woken) {
            --threads_;
            return;
        }
    }
}

}  // namespace sys::detail
