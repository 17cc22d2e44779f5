#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <vector>

namespace sys::detail {

// One thread that calls each scheduled function at its deadline. The functions only hand
// work to a queue, so they are short; equal deadlines keep their order of scheduling.
class TimerThread {
public:
    using Clock = std::chrono::steady_clock;

    static TimerThread& shared();

    void schedule(Clock::time_point deadline, std::function<void()> fire);

private:
    TimerThread() = default;
    void run();

    struct Entry {
        Clock::time_point deadline;
        std::uint64_t sequence;
        std::function<void()> fire;
        bool operator>(const Entry& other) const {
            return deadline != other.deadline ? deadline > other.deadline : sequence > other.sequence;
        }
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> entries_;
    std::uint64_t nextSequence_ = 0;
    bool started_ = false;
};

}  // namespace sys::detail
