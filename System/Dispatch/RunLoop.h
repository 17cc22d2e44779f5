#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace sys {

// The main thread's loop: runs the main queue's blocks and timers, and sleeps on a
// condition while nothing is due. Only the main thread may run it.
class RunLoop {
public:
    using Duration = std::chrono::steady_clock::duration;

    static RunLoop& main();

    // Runs until stop(). A stop() that comes before run() makes the next run() return
    // at once, so a stop from another thread is never lost.
    void run();
    // Ends the innermost run() or runFor(); callable from any thread.
    void stop();

    // Runs until done() is true (true) or the timeout passed (false). done() is checked
    // after each block and at least every few milliseconds, so it may be made true from
    // another thread without posting to the main queue.
    bool runUntil(const std::function<bool()>& done, Duration timeout);

    // Runs for the duration, or until stop().
    void runFor(Duration duration);

    // Prompts a waiting loop to look again at its condition.
    void wakeUp();

    // Hook for a GUI toolkit whose event loop owns the main thread: the handler is called
    // (from any thread) whenever main-queue work is posted or an earlier main timer is set;
    // the toolkit then calls drainMainQueue() on the main thread.
    void setWakeUpHandler(std::function<void()> handler);

    // Runs the main-queue blocks and timers due now, and returns the time until the next
    // timer (nullopt when none). Main thread only.
    std::optional<Duration> drainMainQueue();

private:
    RunLoop() = default;
};

}  // namespace sys
