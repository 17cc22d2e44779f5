/*
 * Tests the main run loop: run() ending by a stop() from a block, from another thread or from
 * before it started; stop() ending only the innermost of nested runs; runFor and runUntil ending
 * at their stop, condition or time; drainMainQueue running what is due and reporting the time to
 * the next timer; and the wake-up handler hearing of main-queue work. Each fixture test arms a
 * one-shot timer on the global queue that stops the main loop after the shared bound, and TearDown
 * fails the test if that timer had to fire. Running or draining the loop from a thread other than
 * the main one must end the process.
 */
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/DispatchSourceTimer.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/System/Dispatch/DispatchTestSupport.h"

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace corvale::test;
using sys::DispatchQueue;
using sys::DispatchSourceTimer;
using sys::RunLoop;

// run() has no bound of its own: a watchdog stops it, and says so, if the test's own stop
// never comes.
class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        watchdog_ = DispatchSourceTimer::make(DispatchQueue::global());
        watchdog_->schedule(bound);
        // The handler copies the shared_ptr rather than capturing the fixture, so the flag it sets
        // lives as long as the handler does.
        watchdog_->setEventHandler([fired = fired_] {
            *fired = true;
            RunLoop::main().stop();
        });
        watchdog_->resume();
    }
    void TearDown() override {
        // Cancelled before the check, so a watchdog left over from a finished test cannot fire
        // during a later test and stop that test's loop.
        watchdog_->cancel();
        EXPECT_FALSE(*fired_) << "the run loop had to be stopped by the watchdog";
    }

private:
    std::shared_ptr<DispatchSourceTimer> watchdog_;
    std::shared_ptr<std::atomic<bool>> fired_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(RunLoopTest, RunEndsWithStopFromABlock) {
    Counter ran;
    DispatchQueue::main().async([&] { ran.add(); });
    // Blocks on the main queue run in the order queued, so this stop comes after the first block
    // and run() returns with the count at 2.
    DispatchQueue::main().async([&] {
        ran.add();
        RunLoop::main().stop();
    });
    RunLoop::main().run();
    EXPECT_EQ(ran.value(), 2);
}

TEST_F(RunLoopTest, RunEndsWithStopFromAnotherThread) {
    Counter ran;
    DispatchQueue::global().async([&] {
        DispatchQueue::main().async([&] { ran.add(); });
        // Stop only after the main thread ran the block, so the block is not skipped.
        if (ran.waitFor(1)) RunLoop::main().stop();
    });
    RunLoop::main().run();
    EXPECT_EQ(ran.value(), 1);
}

TEST_F(RunLoopTest, StopBeforeRunIsNotLost) {
    // The other thread is joined before run() starts, so the stop is already pending: run() must
    // return at once instead of blocking until the watchdog fires.
    std::thread([] { RunLoop::main().stop(); }).join();
    RunLoop::main().run();  // returns at once
    SUCCEED();
}

TEST_F(RunLoopTest, StopEndsOnlyTheInnermostRun) {
    SharedList<std::string> steps;
    // A block that runs the loop again nests a second run(): the inner block's stop must end only
    // that run, so the outer block goes on and queues the block that stops the outer run.
    DispatchQueue::main().async([&] {
        steps.push("outer block");
        DispatchQueue::main().async([&] {
            steps.push("inner block");
            RunLoop::main().stop();
        });
        RunLoop::main().run();
        steps.push("inner run ended");
        DispatchQueue::main().async([&] {
            steps.push("outer again");
            RunLoop::main().stop();
        });
    });
    RunLoop::main().run();
    EXPECT_EQ(steps.items(),
              (std::vector<std::string>{"outer block", "inner block", "inner run ended", "outer again"}));
}

TEST_F(RunLoopTest, RunForEndsAtStopOrAfterItsDuration) {
    Counter fired;
    // The 5 ms timer stops the loop long before the 10 s bound; the second runFor has nothing
    // queued and must still last its full 20 ms.
    DispatchQueue::main().asyncAfter(5ms, [&] {
        fired.add();
        RunLoop::main().stop();
    });
    RunLoop::main().runFor(bound);  // the timer's stop ends it early
    EXPECT_EQ(fired.value(), 1);

    auto start = std::chrono::steady_clock::now();
    RunLoop::main().runFor(20ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

TEST_F(RunLoopTest, RunUntilReportsDoneOrTimeout) {
    // A condition that is already true is reported as true even with no time to run.
    EXPECT_TRUE(RunLoop::main().runUntil([] { return true; }, 0ms));

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 20ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);

    // Made true by another thread without any main-queue work to wake the loop.
    std::atomic<bool> flag{false};
    DispatchQueue::global().asyncAfter(10ms, [&] { flag = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return flag.load(); }, bound));
}

TEST_F(RunLoopTest, RunUntilStopsAfterTheBlockThatSatisfiesIt) {
    Counter ran;
    for (int i = 0; i < 3; ++i) DispatchQueue::main().async([&] { ran.add(); });
    // runMainUntil stops right after the first of the three blocks brings the count to 1; the
    // other two stay queued for the second call.
    ASSERT_TRUE(runMainUntil(ran, 1));
    EXPECT_EQ(ran.value(), 1);
    ASSERT_TRUE(runMainUntil(ran, 3));
}

TEST_F(RunLoopTest, DrainMainQueueRunsWhatIsDueAndReportsTheNextTimer) {
    Counter ran;
    Counter timerFired;
    DispatchQueue::main().async([&] { ran.add(); });
    DispatchQueue::main().asyncAfter(500ms, [&] { timerFired.add(); });
    // Only the block queued with async is due now; the 500 ms timer is not, so it must not run,
    // and the reported wait to it falls in (0, 500 ms].
    auto next = RunLoop::main().drainMainQueue();
    EXPECT_EQ(ran.value(), 1);
    EXPECT_EQ(timerFired.value(), 0);
    ASSERT_TRUE(next.has_value());
    EXPECT_GT(*next, 0ms);
    EXPECT_LE(*next, 500ms);
    ASSERT_TRUE(runMainUntil(timerFired, 1));
    // With the timer run and nothing queued, there is no next timer to report.
    EXPECT_FALSE(RunLoop::main().drainMainQueue().has_value());
}

TEST_F(RunLoopTest, WakeUpHandlerHearsOfMainQueueWork) {
    Counter wakeUps;
    RunLoop::main().setWakeUpHandler([&] { wakeUps.add(); });
    Counter ran;
    DispatchQueue::global().async([&] { DispatchQueue::main().async([&] { ran.add(); }); });
    // A toolkit would now schedule a drain on its own loop.
    EXPECT_TRUE(wakeUps.waitFor(1));
    RunLoop::main().drainMainQueue();
    EXPECT_EQ(ran.value(), 1);
    // Cleared before the test returns: the handler captures the local counter, which is gone after
    // that.
    RunLoop::main().setWakeUpHandler(nullptr);
}

TEST(RunLoopDeathTest, FatalWhenRunOffTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each call is made on a new thread, which is not the main thread even though the death test
    // runs in a child process.
    EXPECT_DEATH(std::thread([] { RunLoop::main().run(); }).join(), "called off the main thread");
    EXPECT_DEATH(std::thread([] { RunLoop::main().drainMainQueue(); }).join(), "called off the main thread");
}

}  // namespace
