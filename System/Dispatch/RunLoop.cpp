/*
 * Drives the main queue on the main thread. run, runFor and runUntil each loop the same way: read
 * the wake generation, drain due blocks and timers, check their exit condition, then sleep in
 * waitForWork. A process-wide stop flag, set from any thread by stop(), ends run and runFor and is
 * cleared by the loop that sees it. drainMainQueue serves an outside event loop instead.
 */
#include "System/Dispatch/RunLoop.h"

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/detail/MainQueue.h"
#include "System/Base/Fatal.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace sys {

namespace {

using Clock = std::chrono::steady_clock;
using detail::MainQueue;

// How often runUntil() looks at its condition when nothing wakes it.
constexpr auto conditionPoll = std::chrono::milliseconds(5);
// run() sleeps in slices this long; any work or stop() wakes it sooner.
constexpr auto idleSlice = std::chrono::hours(1);

// Set by stop() and cleared by run() or runFor() when seen; runUntil() never reads it.
std::atomic<bool> stopRequested{false};

void requireMainThread(const char* operation) {
    if (!DispatchQueue::isMainThread()) {
        fatal(std::string("RunLoop::main().") + operation + " called off the main thread");
    }
}

Clock::time_point deadlineAfter(RunLoop::Duration duration) {
    auto now = Clock::now();
    // Saturate rather than overflow for "practically forever" bounds.
    if (duration >= Clock::time_point::max() - now) return Clock::time_point::max();
    // A negative duration becomes zero, so the deadline is now and runFor() returns after one
    // drain.
    return now + std::max(duration, RunLoop::Duration::zero());
}

}  // namespace

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::run() {
    requireMainThread("run()");
    auto& queue = MainQueue::shared();
    for (;;) {
        // Read before the stop check, so a stop() after that check still bumps the generation and
        // waitForWork returns at once instead of sleeping.
        auto generation = queue.wakeGeneration();
        if (stopRequested.exchange(false)) return;
        queue.drain([] { return stopRequested.load(); });
        if (stopRequested.exchange(false)) return;
        queue.waitForWork(Clock::now() + idleSlice, generation);
    }
}

void RunLoop::stop() {
    stopRequested.store(true);
    MainQueue::shared().wakeUp();
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
    requireMainThread("runUntil()");
    auto& queue = MainQueue::shared();
    auto deadline = deadlineAfter(timeout);
    for (;;) {
        auto generation = queue.wakeGeneration();
        if (done()) return true;
        queue.drain(done);
        if (done()) return true;
        auto now = Clock::now();
        if (now >= deadline) return false;
        // Sleeps at most 5 ms, so a done() made true elsewhere without a wake-up is still seen;
        // with the deadline 2 ms away it sleeps 2 ms.
        queue.waitForWork(std::min(deadline, now + conditionPoll), generation);
    }
}

void RunLoop::runFor(Duration duration) {
    requireMainThread("runFor()");
    auto& queue = MainQueue::shared();
    auto deadline = deadlineAfter(duration);
    for (;;) {
        auto generation = queue.wakeGeneration();
        if (stopRequested.exchange(false)) return;
        queue.drain([] { return stopRequested.load(); });
        if (stopRequested.exchange(false)) return;
        if (Clock::now() >= deadline) return;
        queue.waitForWork(deadline, generation);
    }
}

void RunLoop::wakeUp() { MainQueue::shared().wakeUp(); }

void RunLoop::setWakeUpHandler(std::function<void()> handler) {
    MainQueue::shared().setWakeUpHandler(std::move(handler));
}

std::optional<RunLoop::Duration> RunLoop::drainMainQueue() {
    requireMainThread("drainMainQueue()");
    auto next = MainQueue::shared().drain();
    if (!next) return std::nullopt;
    // Clamped at zero when the timer is already past; a timer due in 3 ms yields 3 ms.
    return std::max(*next - Clock::now(), Duration::zero());
}

}  // namespace sys
