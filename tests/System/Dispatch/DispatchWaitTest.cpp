#include "System/Dispatch/DispatchGroup.h"
#include "System/Dispatch/DispatchOnce.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Dispatch/detail/WorkerPool.h"
#include "tests/System/Dispatch/DispatchTestSupport.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace corvale::test;
using sys::DispatchGroup;
using sys::DispatchOnce;
using sys::DispatchQueue;
using sys::QoS;
using sys::detail::WorkerPool;

// One block of the pool that the waits under test start from. Each case submits many more
// of them than the pool's usual cap of threads, so every worker ends up waiting in the same
// place: whatever the wait needs next must come without a free worker.
struct WaitCase {
    const char* label;
    int jobs;
    // Set up for a run; returns the job body, which calls done() once its wait is over.
    std::function<std::function<void(Counter& done)>()> prepare;
    bool mainLoop = false;  // the waits need the main thread to run its loop
};

void busyFor(std::chrono::nanoseconds span) {
    auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {}
}

// A job whose wait is over but saw a failure (a wait timed out, order broken) counts twice
// as far away, so the total never reaches the target by accident.
constexpr int failed = 1 << 20;

const WaitCase waitCases[] = {
    {"serial.sync from every job", 1000,
     [] {
         // Each block lasts long enough that the callers pile up behind it.
         auto queue = std::make_shared<DispatchQueue>("test.wait.serial");
         auto inside = std::make_shared<int>(0);  // guarded by the queue only
         return [queue, inside](Counter& done) {
             bool alone = false;
             queue->sync([&] {
                 alone = ++*inside == 1;
                 busyFor(std::chrono::microseconds(100));
                 --*inside;
             });
             done.add(alone ? 1 : failed);
         };
     }},
    {"serial.async then serial.sync from every job", 1000,
     [] {
         // The waiters queue behind blocks that no worker is free to run: each runs them on
         // its own thread, in order, before its own block.
         auto queue = std::make_shared<DispatchQueue>("test.wait.serial-mixed");
         return [queue](Counter& done) {
             auto ran = std::make_shared<bool>(false);
             queue->async([ran] { *ran = true; });
             bool inOrder = false;
             queue->sync([&] { inOrder = *ran; });
             done.add(inOrder ? 1 : failed);
         };
     }},
    {"serial.sync behind a block that waits for every job to start", 200,
     [] {
         // The holder of the queue needs more workers than the cap allows, and gets them
         // only because the waiters count as blocked.
         auto queue = std::make_shared<DispatchQueue>("test.wait.serial-held");
         auto started = std::make_shared<Counter>();
         auto held = std::make_shared<std::atomic<bool>>(false);
         return [queue, started, held](Counter& done) {
             if (!held->exchange(true)) queue->async([started] { started->waitFor(200); });
             started->add();
             queue->sync([] {});
             done.add(started->value() >= 200 ? 1 : failed);
         };
     }},
    {"group.wait for a child from every job", 200,
     [] {
         return [](Counter& done) {
             DispatchGroup group;
             group.async(DispatchQueue::global(), [] {});
             done.add(group.wait(bound) ? 1 : failed);
         };
     }},
    {"main.sync from every job while the main thread waits for the pool", 200,
     [] {
         return [](Counter& done) {
             bool childRan = false;
             DispatchQueue::main().sync([&] {
                 DispatchGroup child;
                 child.async(DispatchQueue::global(QoS::utility), [] {});
                 childRan = child.wait(bound);
             });
             done.add(childRan ? 1 : failed);
         };
     },
     true},
    {"once from every job while the first runs work on the pool", 200,
     [] {
         auto once = std::make_shared<DispatchOnce>();
         auto childRan = std::make_shared<std::atomic<bool>>(false);
         return [once, childRan](Counter& done) {
             once->perform([&] {
                 DispatchGroup child;
                 child.async(DispatchQueue::global(QoS::utility), [] {});
                 *childRan = child.wait(bound);
             });
             done.add(*childRan ? 1 : failed);
         };
     }},
};

// In a process of its own: threads an earlier case left in the pool would make the next one
// pass without the pool ever having to grow.
void runWaitCase(const WaitCase& row) {
    auto job = row.prepare();
    Counter done;
    for (int i = 0; i < row.jobs; ++i) DispatchQueue::global().async([&] { job(done); });
    bool finished = row.mainLoop ? runMainUntil(done, row.jobs) : done.waitFor(row.jobs);
    int value = done.value();
    std::fprintf(stderr, "%d of %d jobs done%s, pool of %zu threads\n", value % failed, row.jobs,
                 value >= failed ? " (some saw a failed wait)" : "", WorkerPool::shared().threadCount());
    // Stuck workers would keep an orderly exit waiting.
    ::_exit(finished && value == row.jobs ? 0 : 1);
}

TEST(DispatchWaitDeathTest, WaitsFromMoreJobsThanThePoolHasThreadsAllFinish) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& row : waitCases) {
        SCOPED_TRACE(row.label);
        EXPECT_EXIT(runWaitCase(row), ::testing::ExitedWithCode(0), "jobs done");
    }
}

}  // namespace
