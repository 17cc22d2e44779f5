#include "System/Dispatch/detail/MainQueue.h"

#include <algorithm>

namespace sys::detail {

MainQueue& MainQueue::shared() {
    // Never destroyed: workers may still post to it while the process exits.
    static MainQueue* queue = new MainQueue();
    return *queue;
}

void MainQueue::notify(std::unique_lock<std::mutex>& lock) {
    auto handler = wakeUpHandler_;
    lock.unlock();
    changed_.notify_all();
    if (handler && *handler) (*handler)();
}

void MainQueue::post(Block block) {
    std::unique_lock lock(mutex_);
    blocks_.push_back(std::move(block));
    notify(lock);
}

void MainQueue::postAt(Clock::time_point deadline, Block block) {
    std::unique_lock lock(mutex_);
    bool earliest = timers_.empty() || deadline < timers_.top().deadline;
    timers_.push(Timer{deadline, nextSequence_++, std::move(block)});
    if (earliest) notify(lock);
}

std::optional<MainQueue::Clock::time_point> MainQueue::drain(const std::function<bool()>& stopAfter) {
    std::unique_lock lock(mutex_);
    // A due timer joins the queue's tail, as if it had been posted at its deadline.
    auto now = Clock::now();
    while (!timers_.empty() && timers_.top().deadline <= now) {
        blocks_.push_back(std::move(const_cast<Timer&>(timers_.top()).block));
        timers_.pop();
    }
    // Only what is queued now: a block that posts again runs at the next turn, so the
    // loop keeps looking at its timers and its stop condition.
    std::size_t count = blocks_.size();
    for (std::size_t i = 0; i < count && !blocks_.empty(); ++i) {
        Block block = std::move(blocks_.front());
        blocks_.pop_front();
        // The block may open a nested loop (a modal dialog): wake it for what is still queued,
        // or that work would wait for the dialog to close.
        auto handler = blocks_.empty() ? nullptr : wakeUpHandler_;
        lock.unlock();
        if (handler && *handler) (*handler)();
        block();
        block = nullptr;
        if (stopAfter && stopAfter()) {
            lock.lock();
            break;
        }
        lock.lock();
    }
    if (timers_.empty()) return std::nullopt;
    return timers_.top().deadline;
}

std::uint64_t MainQueue::wakeGeneration() {
    std::lock_guard lock(mutex_);
    return wakeGeneration_;
}

void MainQueue::wakeUp() {
    std::unique_lock lock(mutex_);
    ++wakeGeneration_;
    notify(lock);
}

void MainQueue::waitForWork(Clock::time_point until, std::uint64_t generation) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!blocks_.empty() || wakeGeneration_ != generation) return;
        auto next = timers_.empty() ? until : std::min(until, timers_.top().deadline);
        if (next <= Clock::now()) return;
        changed_.wait_until(lock, next);
    }
}

void MainQueue::setWakeUpHandler(Block handler) {
    std::lock_guard lock(mutex_);
    wakeUpHandler_ = handler ? std::make_shared<const Block>(std::move(handler)) : nullptr;
}

}  // namespace sys::detail
