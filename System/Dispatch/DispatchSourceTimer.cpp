#include "System/Dispatch/DispatchSourceTimer.h"

#include "System/Base/Fatal.h"

#include <algorithm>

namespace sys {

std::shared_ptr<DispatchSourceTimer> DispatchSourceTimer::make(const DispatchQueue& queue) {
    return std::shared_ptr<DispatchSourceTimer>(new DispatchSourceTimer(queue));
}

DispatchSourceTimer::DispatchSourceTimer(DispatchQueue queue) : queue_(std::move(queue)) {}

// Pending ticks hold only a weak reference and find nothing to run.
DispatchSourceTimer::~DispatchSourceTimer() = default;

void DispatchSourceTimer::armLocked() {
    if (!scheduled_ || cancelled_ || suspendCount_ > 0) return;
    auto delay = std::max(nextFire_ - Clock::now(), Duration::zero());
    // Posting never calls back into the timer, so the lock may stay held.
    queue_.asyncAfter(delay, [weak = weak_from_this(), generation = generation_] {
        if (auto timer = weak.lock()) timer->fire(generation);
    });
}

void DispatchSourceTimer::schedule(Duration deadline, Duration repeating) {
    std::lock_guard lock(mutex_);
    nextFire_ = Clock::now() + std::max(deadline, Duration::zero());
    interval_ = std::max(repeating, Duration::zero());
    scheduled_ = true;
    ++generation_;
    armLocked();
}

void DispatchSourceTimer::setEventHandler(Block handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void DispatchSourceTimer::setCancelHandler(Block handler) {
    std::lock_guard lock(mutex_);
    cancelHandler_ = std::move(handler);
}

void DispatchSourceTimer::resume() {
    std::lock_guard lock(mutex_);
    if (suspendCount_ == 0) fatal("DispatchSourceTimer::resume() called more often than suspend()");
    if (--suspendCount_ == 0) {
        // A tick missed while suspended fires at once.
        ++generation_;
        armLocked();
    }
}

void DispatchSourceTimer::suspend() {
    std::lock_guard lock(mutex_);
    if (++suspendCount_ == 1) ++generation_;
}

void DispatchSourceTimer::cancel() {
    Block cancelHandler;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        ++generation_;
        cancelHandler = std::move(cancelHandler_);
        handler_ = nullptr;
    }
    if (cancelHandler) queue_.async(std::move(cancelHandler));
}

bool DispatchSourceTimer::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void DispatchSourceTimer::fire(unsigned long generation) {
    Block handler;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || cancelled_ || suspendCount_ > 0) return;
        handler = handler_;
    }
    if (handler) handler();
    std::lock_guard lock(mutex_);
    // The handler may have cancelled, suspended or rescheduled the timer.
    if (generation != generation_ || cancelled_ || suspendCount_ > 0) return;
    if (interval_ == Duration::zero()) {
        scheduled_ = false;
        return;
    }
    // Ticks keep to the original grid; ticks missed while the handler ran fold into one.
    auto now = Clock::now();
    nextFire_ += interval_;
    if (nextFire_ <= now) nextFire_ = now + interval_ - (now - nextFire_) % interval_;
    armLocked();
}

}  // namespace sys
