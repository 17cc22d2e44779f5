/*
 * Tests DispatchQueue. A serial queue runs blocks one at a time in submission order, while
 * concurrent and global queues run them side by side and execute sync on the caller's thread.
 * main() runs blocks only while the main RunLoop is pumped. Copied handles refer to one queue,
 * which outlives its last handle while work is pending. currentQueueLabel follows the running
 * block, asyncAfter orders blocks by deadline, and a sync that would wait on itself or an
 * exception escaping an async block is fatal.
 */
#include "System/Dispatch/DispatchGroup.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/System/Dispatch/DispatchTestSupport.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace corvale::test;
using sys::DispatchGroup;
using sys::DispatchQueue;
using sys::QoS;
using sys::RunLoop;

TEST(DispatchQueueSerial, RunsBlocksInSubmissionOrderOneAtATime) {
    DispatchQueue queue("test.serial.order");
    // The copy compares equal and feeds the same queue, so alternating between the two handles
    // must still give one order.
    DispatchQueue copy = queue;
    EXPECT_TRUE(copy == queue);
    EXPECT_TRUE(queue.isSerial());

    std::vector<int> order;  // touched only by the queue's blocks
    std::atomic<int> active{0};
    std::atomic<int> mostActive{0};
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i) {
        (i % 2 ? copy : queue).async([&, i] {
            int now = ++active;
            int seen = mostActive.load();
            // Raises mostActive to now when larger; compare_exchange_weak reloads seen on failure,
            // and a final 1 shows that no two blocks overlapped.
            while (now > seen && !mostActive.compare_exchange_weak(seen, now)) {}
            order.push_back(i);
            --active;
        });
    }
    // sync runs after everything submitted before it.
    auto seen = queue.syncResult([&] { return order; });
    ASSERT_EQ(seen.size(), std::size_t{count});
    for (int i = 0; i < count; ++i) ASSERT_EQ(seen[i], i);
    EXPECT_EQ(mostActive.load(), 1);
}

TEST(DispatchQueueSerial, AsyncAndSyncFromManyThreadsStayExclusive) {
    DispatchQueue queue("test.serial.exclusive");
    long plain = 0;  // unsynchronised on purpose: only the queue protects it
    constexpr int threads = 8;
    constexpr int perThread = 500;
    Counter done;
    std::vector<std::thread> producers;
    for (int t = 0; t < threads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // (i + t) % 3 mixes sync and async in every producer, so both paths contend for
                // the queue.
                if ((i + t) % 3 == 0) {
                    queue.sync([&] { ++plain; });
                } else {
                    queue.async([&] { ++plain; });
                }
            }
            // This is queued after the producer's last block, so once done reaches threads, all of
            // the producers' work has been through the serial queue.
            queue.async([&] { done.add(); });
        });
    }
    for (auto& producer : producers) producer.join();
    ASSERT_TRUE(done.waitFor(threads));
    EXPECT_EQ(queue.syncResult([&] { return plain; }), long{threads} * perThread);
}

TEST(DispatchQueueSerial, KeepsEachProducersOrder) {
    DispatchQueue queue("test.serial.producers");
    std::vector<std::pair<int, int>> seen;
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) queue.async([&, t, i] { seen.emplace_back(t, i); });
        });
    }
    for (auto& producer : producers) producer.join();
    auto result = queue.syncResult([&] { return seen; });
    ASSERT_EQ(result.size(), 1200u);
    std::vector<int> next(4, 0);
    // Producers may interleave, but each producer's i must arrive as 0, 1, 2 and so on; next[t]
    // holds the value expected next.
    for (auto [t, i] : result) EXPECT_EQ(i, next[t]++) << "producer " << t;
}

TEST(DispatchQueueSerial, OutlivesItsLastHandleWhileWorkIsPending) {
    Counter ran;
    {
        DispatchQueue queue("test.serial.dropped");
        // The only handle is destroyed at the closing brace with 50 blocks still queued, and all
        // of them must still run.
        for (int i = 0; i < 50; ++i) queue.async([&] { ran.add(); });
    }
    EXPECT_TRUE(ran.waitFor(50));
}

TEST(DispatchQueueSerial, StaysUsableAfterASyncBlockThrows) {
    DispatchQueue queue("test.serial.throws");
    // The exception thrown inside sync reaches the caller, and the queue must keep serving the
    // blocks that follow.
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("bad"); }), std::runtime_error);
    Counter ran;
    queue.async([&] { ran.add(); });
    EXPECT_TRUE(ran.waitFor(1));
    EXPECT_EQ(queue.syncResult([] { return 7; }), 7);
}

class DispatchQueueConcurrent : public ::testing::TestWithParam<int> {
protected:
    // 0 makes a private concurrent queue; 1 to 3 pick global queues at default, background and
    // userInteractive QoS.
    static DispatchQueue queue(int which) {
        switch (which) {
        case 0: return DispatchQueue("test.concurrent", DispatchQueue::Attributes::concurrent);
        case 1: return DispatchQueue::global();
        case 2: return DispatchQueue::global(QoS::background);
        default: return DispatchQueue::global(QoS::userInteractive);
        }
    }
};

TEST_P(DispatchQueueConcurrent, RunsBlocksSideBySide) {
    DispatchQueue queue = this->queue(GetParam());
    EXPECT_FALSE(queue.isSerial());
    // Each block waits for the other: only a queue that runs them at once finishes both.
    Counter started;
    Counter finished;
    for (int i = 0; i < 2; ++i) {
        queue.async([&] {
            started.add();
            // A block counts as finished only if it sees both starts, so a queue that ran the two
            // one after the other would leave the first stuck waiting.
            if (started.waitFor(2)) finished.add();
        });
    }
    EXPECT_TRUE(finished.waitFor(2));
}

TEST_P(DispatchQueueConcurrent, SyncRunsOnTheCallersThreadAndRethrows) {
    DispatchQueue queue = this->queue(GetParam());
    auto caller = std::this_thread::get_id();
    EXPECT_EQ(queue.syncResult([] { return std::this_thread::get_id(); }), caller);
    // Although sync runs on the caller's thread, the label inside it is the queue's own.
    EXPECT_EQ(queue.syncResult([&] { return DispatchQueue::currentQueueLabel(); }), queue.label());
    EXPECT_THROW(queue.sync([] { throw std::logic_error("x"); }), std::logic_error);
}

std::string concurrentQueueName(const ::testing::TestParamInfo<int>& info) {
    // Indexed by the parameter, in the same order as the cases in queue(int).
    const char* const names[] = {"concurrent", "global", "globalBackground", "globalUserInteractive"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Queues, DispatchQueueConcurrent, ::testing::Values(0, 1, 2, 3),
                         concurrentQueueName);

TEST(DispatchQueueGlobal, GrowsWhenEveryWorkerIsBlocked) {
    // More blocking blocks than cores: each waits until all have started, which only
    // happens when the pool adds threads for the blocked ones.
    int count = std::max(32, 2 * static_cast<int>(std::thread::hardware_concurrency()));
    // Worked example: with 8 cores, max(32, 16) gives 32; with 40 cores, max(32, 80) gives 80,
    // which is capped to 60.
    count = std::min(count, 60);
    Counter started;
    Counter released;
    for (int i = 0; i < count; ++i) {
        DispatchQueue::global(QoS::utility).async([&] {
            started.add();
            if (started.waitFor(count)) released.add();
        });
    }
    EXPECT_TRUE(released.waitFor(count));
}

TEST(DispatchQueueResults, SyncResultHandsBackValuesAndReferences) {
    DispatchQueue queue("test.results");
    EXPECT_EQ(queue.syncResult([] { return std::string("value"); }), "value");
    auto owned = queue.syncResult([] { return std::make_unique<int>(5); });
    ASSERT_TRUE(owned);
    EXPECT_EQ(*owned, 5);
    int target = 1;
    // The address check shows a reference-returning block hands back target itself, not a copy.
    int& ref = queue.syncResult([&]() -> int& { return target; });
    EXPECT_EQ(&ref, &target);
}

TEST(DispatchQueueMain, RunsOnlyOnTheMainThreadWhileTheLoopRuns) {
    // The test body itself runs on the main thread, while a plain std::thread and a global worker
    // do not.
    EXPECT_TRUE(DispatchQueue::isMainThread());
    bool otherThreadIsMain = true;
    std::thread([&] { otherThreadIsMain = DispatchQueue::isMainThread(); }).join();
    EXPECT_FALSE(otherThreadIsMain);
    std::atomic<bool> workerIsMain{true};
    Counter asked;
    DispatchQueue::global().async([&] {
        workerIsMain = DispatchQueue::isMainThread();
        asked.add();
    });
    ASSERT_TRUE(asked.waitFor(1));
    EXPECT_FALSE(workerIsMain);

    auto mainThread = std::this_thread::get_id();
    SharedList<int> order;
    Counter ran;
    std::atomic<bool> offMain{false};
    DispatchGroup posted;
    // Posting from a worker inside a group lets wait() confirm that all 20 posts were made before
    // checking that none has run yet.
    posted.async(DispatchQueue::global(), [&] {
        for (int i = 0; i < 20; ++i) {
            DispatchQueue::main().async([&, i] {
                if (std::this_thread::get_id() != mainThread || !DispatchQueue::isMainThread()) offMain = true;
                order.push(i);
                ran.add();
            });
        }
    });
    ASSERT_TRUE(posted.wait(bound));
    // Posted, but the main thread has not run its loop yet.
    EXPECT_EQ(ran.value(), 0);

    ASSERT_TRUE(runMainUntil(ran, 20));
    EXPECT_FALSE(offMain);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order.items(), expected);
}

TEST(DispatchQueueMain, NestedHopsBetweenGlobalAndMain) {
    auto mainThread = std::this_thread::get_id();
    SharedList<std::string> steps;
    Counter finished;
    DispatchQueue::global().async([&] {
        steps.push("global");
        // Each hop is posted from inside the previous block, which fixes the order: a global
        // worker, then main, then a background worker, then main again.
        DispatchQueue::main().async([&] {
            steps.push(std::this_thread::get_id() == mainThread ? "main" : "not-main");
            DispatchQueue::global(QoS::background).async([&] {
                steps.push(DispatchQueue::isMainThread() ? "main" : "background");
                DispatchQueue::main().async([&] {
                    steps.push(DispatchQueue::isMainThread() ? "main" : "not-main");
                    finished.add();
                });
            });
        });
    });
    ASSERT_TRUE(runMainUntil(finished, 1));
    EXPECT_EQ(steps.items(), (std::vector<std::string>{"global", "main", "background", "main"}));
}

TEST(DispatchQueueMain, SyncFromAWorkerRunsOnTheMainThread) {
    auto mainThread = std::this_thread::get_id();
    std::atomic<bool> onMain{false};
    std::atomic<bool> rethrown{false};
    Counter finished;
    DispatchQueue::global().async([&] {
        // The worker blocks until the main loop, pumped by runMainUntil, runs this; the exception
        // from the next sync is rethrown on the worker.
        onMain = DispatchQueue::main().syncResult([&] { return std::this_thread::get_id() == mainThread; });
        try {
            DispatchQueue::main().sync([] { throw std::runtime_error("from main"); });
        } catch (const std::runtime_error&) {
            rethrown = true;
        }
        finished.add();
    });
    ASSERT_TRUE(runMainUntil(finished, 1));
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(rethrown);
}

TEST(DispatchQueueLabels, CurrentQueueLabelFollowsTheRunningBlock) {
    DispatchQueue outer("test.label.outer");
    DispatchQueue inner("test.label.inner");
    auto labels = outer.syncResult([&] {
        std::vector<std::string> seen{DispatchQueue::currentQueueLabel()};
        inner.sync([&] { seen.push_back(DispatchQueue::currentQueueLabel()); });
        seen.push_back(DispatchQueue::currentQueueLabel());
        return seen;
    });
    EXPECT_EQ(labels, (std::vector<std::string>{"test.label.outer", "test.label.inner", "test.label.outer"}));
    // Outside any block the test thread reports main's label, while a plain std::thread gets an
    // empty label.
    EXPECT_EQ(DispatchQueue::currentQueueLabel(), DispatchQueue::main().label());
    std::string onPlainThread = "unset";
    std::thread([&] { onPlainThread = DispatchQueue::currentQueueLabel(); }).join();
    EXPECT_EQ(onPlainThread, "");
}

class DispatchQueueAfter : public ::testing::TestWithParam<bool> {};

TEST_P(DispatchQueueAfter, FiresInDeadlineOrderAndKeepsEqualDeadlinesInOrder) {
    bool onMain = GetParam();
    DispatchQueue queue = onMain ? DispatchQueue::main() : DispatchQueue("test.after");
    SharedList<int> order;
    Counter ran;
    auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration firstDelay{};
    // Later calls get shorter delays; the gaps dwarf the time between the calls.
    auto add = [&](int delayMs, int tag) {
        queue.asyncAfter(std::chrono::milliseconds(delayMs), [&, tag] {
            if (tag == 30) firstDelay = std::chrono::steady_clock::now() - start;
            order.push(tag);
            ran.add();
        });
    };
    add(300, 30);
    add(100, 10);
    add(200, 20);
    add(200, 21);
    add(200, 22);
    add(-5, 0);  // a negative delay means now
    if (onMain) {
        ASSERT_TRUE(runMainUntil(ran, 6));
    } else {
        ASSERT_TRUE(ran.waitFor(6));
    }
    // Expected order: the negative delay first, then 100, then the three equal 200s in call order,
    // then 300.
    EXPECT_EQ(order.items(), (std::vector<int>{0, 10, 20, 21, 22, 30}));
    // The 300ms block records its own delay, which may be late but must never be early.
    EXPECT_GE(firstDelay, 300ms);
}

INSTANTIATE_TEST_SUITE_P(Queues, DispatchQueueAfter, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "main" : "serial"; });

TEST(DispatchQueueDeathTest, FatalOnSyncThatWouldWaitForItself) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DispatchQueue queue("test.self-sync");
            queue.sync([&] { queue.sync([] {}); });
        },
        "serial queue \"test.self-sync\"");
    // A cycle through a second queue (first, then second, then first again) is caught too, and the
    // message names the queue that would be waited on.
    EXPECT_DEATH(
        {
            DispatchQueue first("test.first");
            DispatchQueue second("test.second");
            first.sync([&] { second.sync([&] { first.sync([] {}); }); });
        },
        "serial queue \"test.first\"");
    // Here the self-sync happens on a worker, and runFor keeps the process alive until that worker
    // ends it.
    EXPECT_DEATH(
        {
            DispatchQueue queue("test.async-self-sync");
            queue.async([&] { queue.sync([] {}); });
            RunLoop::main().runFor(bound);
        },
        "serial queue \"test.async-self-sync\"");
    // main().sync on the main thread could never finish, because only this thread runs the main
    // loop.
    EXPECT_DEATH(DispatchQueue::main().sync([] {}), "main\\(\\)\\.sync\\(\\) called on the main thread");
}

TEST(DispatchQueueDeathTest, FatalOnExceptionEscapingAnAsyncBlock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DispatchQueue("test.throws").async([] { throw std::runtime_error("lost work"); });
            RunLoop::main().runFor(bound);
        },
        "queue \"test.throws\": lost work");
}

}  // namespace
