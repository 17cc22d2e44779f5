#pragma once

#include "System/Dispatch/DispatchQueue.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace sys {

// A timer that runs its event handler on a queue, once or repeatedly. It is created
// suspended: schedule(), set the handler, then resume(). Dropping the last reference
// cancels it.
class DispatchSourceTimer : public std::enable_shared_from_this<DispatchSourceTimer> {
public:
    using Block = std::function<void()>;
    using Duration = std::chrono::steady_clock::duration;

    static std::shared_ptr<DispatchSourceTimer> make(const DispatchQueue& queue);
    ~DispatchSourceTimer();

    DispatchSourceTimer(const DispatchSourceTimer&) = delete;
    DispatchSourceTimer& operator=(const DispatchSourceTimer&) = delete;

    // First fire after `deadline`, then every `repeating` (zero: once only).
    void schedule(Duration deadline, Duration repeating = Duration::zero());
    void setEventHandler(Block handler);
    // Runs on the queue once the timer is cancelled; on a serial queue, after any tick
    // already under way.
    void setCancelHandler(Block handler);

    // Suspensions nest; resuming more often than suspending (counting the creation) is a
    // programming error and stops the process.
    void resume();
    void suspend();
    void cancel();
    bool isCancelled() const;

private:
    explicit DispatchSourceTimer(DispatchQueue queue);
    // Posts the next tick if the timer is active; called with mutex_ held.
    void armLocked();
    void fire(unsigned long generation);

    using Clock = std::chrono::steady_clock;
    DispatchQueue queue_;
    mutable std::mutex mutex_;
    Block handler_;
    Block cancelHandler_;
    Clock::time_point nextFire_{};
    Duration interval_{};
    bool scheduled_ = false;
    int suspendCount_ = 1;
    bool cancelled_ = false;
    unsigned long generation_ = 0;
};

}  // namespace sys
