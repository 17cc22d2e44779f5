#pragma once

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace corvale::test {

using namespace std::chrono_literals;

// Generous: only a broken queue gets near it.
inline constexpr auto bound = std::chrono::seconds(10);

// A count that threads raise and a test waits on, with a bound.
class Counter {
public:
    void add(int n = 1) {
        // Notify under the lock: a waiter that returns may destroy the counter right away.
        std::lock_guard lock(mutex_);
        value_ += n;
        changed_.notify_all();
    }
    int value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    bool waitFor(int target, std::chrono::steady_clock::duration timeout = bound) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return value_ >= target; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int value_ = 0;
};

// A list that several threads append to.
template <class T>
class SharedList {
public:
    void push(T value) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(value));
    }
    std::vector<T> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> items_;
};

// Looks again and again, yielding in between, until the condition holds or the bound passes:
// for states that nothing signals, such as every worker of the pool asleep.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::steady_clock::duration timeout = bound) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Runs the main loop until the counter reaches the target.
inline bool runMainUntil(const Counter& counter, int target) {
    return sys::RunLoop::main().runUntil([&] { return counter.value() >= target; }, bound);
}

}  // namespace corvale::test
