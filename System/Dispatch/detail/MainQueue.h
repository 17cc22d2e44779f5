#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <vector>

namespace sys::detail {

// The main queue's blocks and timers, drained on the main thread by the run loop (or by a
// GUI toolkit through the wake-up hook).
class MainQueue {
public:
    using Clock = std::chrono::steady_clock;
    using Block = std::function<void()>;

    static MainQueue& shared();

    void post(Block block);
    void postAt(Clock::time_point deadline, Block block);

    // Runs the blocks queued now and the timers due now, in order; stops early when
    // `stopAfter` says so after a block. Returns the next timer's deadline.
    std::optional<Clock::time_point> drain(const std::function<bool()>& stopAfter = {});

    // Counts wake-ups; a waiter captures it before checking its own conditions.
    std::uint64_t wakeGeneration();
    void wakeUp();

    // Sleeps until a block is queued, a timer is due, wakeUp() is called after `generation`
    // was read, or `until` passes.
    void waitForWork(Clock::time_point until, std::uint64_t generation);

    void setWakeUpHandler(Block handler);

private:
    MainQueue() = default;
    void notify(std::unique_lock<std::mutex>& lock);

    struct Timer {
        Clock::time_point deadline;
        std::uint64_t sequence;
        Block block;
        bool operator>(const Timer& other) const {
            return deadline != other.deadline ? deadline > other.deadline : sequence > other.sequence;
        }
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> blocks_;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
    std::uint64_t nextSequence_ = 0;
    std::uint64_t wakeGeneration_ = 0;
    std::shared_ptr<const Block> wakeUpHandler_;
};

}  // namespace sys::detail
