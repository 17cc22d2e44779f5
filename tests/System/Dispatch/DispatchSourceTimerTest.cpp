/*
 * Tests DispatchSourceTimer. make() returns a suspended timer bound to a queue, schedule() sets
 * the first deadline and an optional repeat interval, and resume() starts it. Event and cancel
 * handlers run on that queue. Suspend and resume calls must balance, an extra resume is fatal, and
 * pending ticks do not keep a dropped timer alive. The parameterised tests run on both a private
 * serial queue and main, whose handlers run only while the loop is pumped.
 */
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/DispatchSourceTimer.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/System/Dispatch/DispatchTestSupport.h"

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace corvale::test;
using sys::DispatchQueue;
using sys::DispatchSourceTimer;
using sys::RunLoop;

class DispatchSourceTimerOnQueue : public ::testing::TestWithParam<bool> {
protected:
    bool onMain() const { return GetParam(); }
    DispatchQueue queue() const { return onMain() ? DispatchQueue::main() : DispatchQueue("test.timer"); }
    bool waitFor(const Counter& counter, int target) const {
        // Main needs its loop pumped on this thread, while a serial queue only needs the test to
        // block.
        return onMain() ? runMainUntil(counter, target) : counter.waitFor(target);
    }
    // On a serial queue the cancel handler comes after any tick already under way, so once
    // it ran nothing touches the test's counters any more.
    void cancelAndWait(DispatchSourceTimer& timer) const {
        Counter cancelled;
        timer.setCancelHandler([&] { cancelled.add(); });
        timer.cancel();
        EXPECT_TRUE(waitFor(cancelled, 1));
    }
};

TEST_P(DispatchSourceTimerOnQueue, RepeatsOnItsQueueUntilCancelled) {
    DispatchQueue queue = this->queue();
    auto timer = DispatchSourceTimer::make(queue);
    Counter ticks;
    Counter cancelled;
    std::atomic<bool> wrongQueue{false};
    timer->schedule(1ms, 2ms);
    timer->setEventHandler([&] {
        if (DispatchQueue::currentQueueLabel() != queue.label()) wrongQueue = true;
        ticks.add();
        // The timer cancels itself inside its third tick, and the ticks == 3 check shows no tick
        // follows the cancel.
        if (ticks.value() == 3) timer->cancel();
    });
    timer->setCancelHandler([&] { cancelled.add(); });
    EXPECT_EQ(ticks.value(), 0);  // created suspended
    timer->resume();
    ASSERT_TRUE(waitFor(cancelled, 1));
    EXPECT_TRUE(timer->isCancelled());
    EXPECT_EQ(ticks.value(), 3);
    EXPECT_FALSE(wrongQueue);
}

TEST_P(DispatchSourceTimerOnQueue, SuspendPausesAndResumeContinues) {
    auto timer = DispatchSourceTimer::make(queue());
    Counter ticks;
    Counter suspended;
    timer->schedule(0ms, 1ms);
    timer->setEventHandler([&] {
        ticks.add();
        if (ticks.value() == 2) {
            // The suspend happens inside a handler; the second resume() below balances it.
            timer->suspend();
            suspended.add();
        }
    });
    timer->resume();
    ASSERT_TRUE(waitFor(suspended, 1));
    timer->resume();
    ASSERT_TRUE(waitFor(ticks, 5));
    cancelAndWait(*timer);
}

TEST_P(DispatchSourceTimerOnQueue, OneShotFiresOnceAndCanBeRescheduled) {
    auto timer = DispatchSourceTimer::make(queue());
    Counter ticks;
    timer->setEventHandler([&] { ticks.add(); });
    timer->schedule(1ms);
    timer->resume();
    ASSERT_TRUE(waitFor(ticks, 1));
    // Rescheduling a one-shot timer that is already resumed arms it again without another
    // resume().
    timer->schedule(1ms);
    ASSERT_TRUE(waitFor(ticks, 2));
    cancelAndWait(*timer);
}

INSTANTIATE_TEST_SUITE_P(Queues, DispatchSourceTimerOnQueue, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "main" : "serial"; });

TEST(DispatchSourceTimer, PendingTicksDoNotKeepADroppedTimerAlive) {
    auto timer = DispatchSourceTimer::make(DispatchQueue::global());
    // With hour-long deadlines nothing fires, and weak expiring right after reset() shows the
    // scheduled tick holds no strong reference to the timer.
    timer->schedule(1h, 1h);
    timer->setEventHandler([] {});
    timer->resume();
    std::weak_ptr<DispatchSourceTimer> weak = timer;
    timer.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(DispatchSourceTimerDeathTest, FatalOnResumeWithoutSuspend) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // make() returns a suspended timer, so the first resume() balances that and the second is one
    // too many.
    EXPECT_DEATH(
        {
            auto timer = DispatchSourceTimer::make(DispatchQueue::global());
            timer->resume();
            timer->resume();
        },
        "resume\\(\\) called more often than suspend\\(\\)");
}

}  // namespace
