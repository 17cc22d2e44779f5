/*
 * Keeps a deadline-ordered heap of functions and one detached thread, started by the first
 * schedule(). The thread waits for the earliest deadline, pops that entry and calls it outside the
 * lock. Equal deadlines fall back to the sequence number.
 */
#include "System/Dispatch/detail/TimerThread.h"

#include "System/Base/Fatal.h"

#include <system_error>
#include <thread>

namespace sys::detail {

TimerThread& TimerThread::shared() {
    // Never destroyed: its detached thread outlives static destruction.
    static TimerThread* timers = new TimerThread();
    return *timers;
}

void TimerThread::schedule(Clock::time_point deadline, std::function<void()> fire) {
    std::unique_lock lock(mutex_);
    if (!started_) {
        try {
            // The new thread's run() first takes mutex_, held here, so it finds this entry already
            // pushed.
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error& error) {
            fatal(std::string("cannot start the dispatch timer thread: ") + error.what());
        }
        started_ = true;
    }
    bool earliest = entries_.empty() || deadline < entries_.top().deadline;
    entries_.push(Entry{deadline, nextSequence_++, std::move(fire)});
    lock.unlock();
    // Only a new earliest entry moves the thread's wake time, so only that one notifies.
    if (earliest) changed_.notify_one();
}

void TimerThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (entries_.empty()) {
            changed_.wait(lock);
            continue;
        }
        if (entries_.top().deadline > Clock::now()) {
            changed_.wait_until(lock, entries_.top().deadline);
            continue;
        }
        // priority_queue::top() is const; the entry is popped right after, so moving is safe.
        auto fire = std::move(const_cast<Entry&>(entries_.top()).fire);
        entries_.pop();
        lock.unlock();
        fire();
        fire = nullptr;
        lock.lock();
    }
}

}  // namespace sys::detail
