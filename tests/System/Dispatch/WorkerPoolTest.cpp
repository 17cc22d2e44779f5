#include "System/Dispatch/DispatchGroup.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/DispatchSourceTimer.h"
#include "System/Dispatch/detail/WorkerPool.h"
#include "tests/System/Dispatch/DispatchTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace corvale::test;
using sys::DispatchGroup;
using sys::DispatchQueue;
using sys::DispatchSourceTimer;
using sys::QoS;
using sys::detail::WorkerPool;

int cores() { return std::max(2, static_cast<int>(std::thread::hardware_concurrency())); }

QoS qosNumber(int i) { return static_cast<QoS>(i % 5); }

// Each test runs in a process of its own, so no other test's work keeps a worker awake.
bool everyWorkerAsleep() {
    auto& pool = WorkerPool::shared();
    return waitUntil([&] { return pool.sleepingCount() == pool.threadCount(); });
}

// Busy for a while without giving the core away: a gap between submissions that does not
// depend on the scheduler's idea of a short sleep.
void busyFor(std::chrono::nanoseconds gap) {
    auto until = std::chrono::steady_clock::now() + gap;
    while (std::chrono::steady_clock::now() < until) {}
}

TEST(WorkerPool, NoBlockIsLostWhenManyProducersRaceSleepingWorkers) {
    // Each round starts with the whole pool asleep and lets producers submit at the same
    // instant, with gaps spread around the time a worker keeps looking before it sleeps: the
    // wake-ups they need cross the workers' own way into and out of sleep.
    constexpr int rounds = 40;
    constexpr int perProducer = 25;
    const int producers = cores();
    DispatchQueue serial("test.pool.race");
    Counter ran;
    int expected = 0;
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(everyWorkerAsleep()) << "round " << round;
        std::latch start(producers);
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&, p] {
                std::minstd_rand gaps(static_cast<unsigned>(round * producers + p + 1));
                start.arrive_and_wait();
                for (int i = 0; i < perProducer; ++i) {
                    if (i % 5 == 4) {
                        serial.async([&] { ran.add(); });
                    } else {
                        DispatchQueue::global(qosNumber(p + i)).async([&] { ran.add(); });
                    }
                    if (p % 2 == 1) busyFor(std::chrono::microseconds(gaps() % 150));
                }
            });
        }
        for (auto& thread : threads) thread.join();
        expected += producers * perProducer;
        ASSERT_TRUE(ran.waitFor(expected)) << "round " << round << ": " << ran.value() << " of " << expected;
    }
}

TEST(WorkerPool, EveryBlockOfATrickleRuns) {
    // One block at a time, each after the last has run and a gap around the time a worker
    // keeps looking before it sleeps: many land just as the only awake worker gives up, when
    // nothing else would ever come to look.
    constexpr int blocks = 3000;
    std::minstd_rand gaps(7);
    Counter ran;
    for (int i = 0; i < blocks; ++i) {
        busyFor(std::chrono::microseconds(20 + gaps() % 80));
        DispatchQueue::global(qosNumber(i)).async([&] { ran.add(); });
        ASSERT_TRUE(ran.waitFor(i + 1)) << "block " << i;
    }
}

TEST(WorkerPool, ABlockedWorkerLetsTheOthersRunWhatItQueued) {
    // A block queues work from its worker (so on that worker's own queue) and then waits
    // for it: the idle workers must take it from there.
    Counter done;
    Counter release;
    std::atomic<int> ran{0};
    DispatchQueue::global().async([&] {
        DispatchGroup own;
        for (int i = 0; i < 100; ++i) own.async(DispatchQueue::global(qosNumber(i)), [&] { ++ran; });
        if (own.wait(bound)) done.add();
        release.waitFor(1);
        done.add();
    });
    ASSERT_TRUE(done.waitFor(1));
    // With that worker still held, a flood from outside runs through the rest.
    DispatchGroup flood;
    for (int i = 0; i < 10000; ++i) flood.async(DispatchQueue::global(qosNumber(i)), [&] { ++ran; });
    EXPECT_TRUE(flood.wait(bound));
    EXPECT_EQ(ran.load(), 10100);
    release.add();
    EXPECT_TRUE(done.waitFor(2));
}

TEST(WorkerPool, WorkQueuedBehindEveryBlockedWorkerGetsNewWorkers) {
    // Every worker holds a block that waits for blocks it queued itself. Nothing that runs
    // now can take them: only the workers added because the work stalls do.
    const int seeds = cores();
    constexpr int children = 50;
    Counter started;
    Counter finished;
    std::atomic<int> childrenRan{0};
    for (int s = 0; s < seeds; ++s) {
        DispatchQueue::global(qosNumber(s)).async([&] {
            started.add();
            if (!started.waitFor(seeds)) return;
            DispatchGroup group;
            for (int c = 0; c < children; ++c) group.async(DispatchQueue::global(), [&] { ++childrenRan; });
            if (group.wait(bound)) finished.add();
        });
    }
    ASSERT_TRUE(finished.waitFor(seeds));
    EXPECT_EQ(childrenRan.load(), seeds * children);
    EXPECT_GT(WorkerPool::shared().threadCount(), static_cast<std::size_t>(seeds));
}

// Blocks that each queue themselves again, from their worker, until told to stop: each
// keeps its worker's own queue from ever running dry. They stop, and are waited for, when
// the object goes, however the test ends.
class Chains {
public:
    explicit Chains(int count) : count_(count) {
        for (int i = 0; i < count; ++i) DispatchQueue::global().async([this] { step(); });
    }
    ~Chains() {
        stop_ = true;
        EXPECT_TRUE(ended_.waitFor(count_));
    }
    std::size_t workersSeen() const { return runners_.size(); }

private:
    void step() {
        thread_local unsigned counted = 0;
        if (counted != id_) {
            counted = id_;
            runners_.push(std::this_thread::get_id());
        }
        if (stop_) {
            ended_.add();
        } else {
            DispatchQueue::global().async([this] { step(); });
        }
    }

    const int count_;
    const unsigned id_ = ++nextId;
    std::atomic<bool> stop_{false};
    SharedList<std::thread::id> runners_;
    Counter ended_;
    static inline std::atomic<unsigned> nextId{0};
};

TEST(WorkerPool, WorkQueuedBehindABlockedWorkerRunsWhileTheOthersStayBusy) {
    // Every worker has a chain of its own, so none ever runs dry and steals. A block then
    // queues children behind one of them and waits: they must still be taken from there.
    Chains chains(2 * cores());
    ASSERT_TRUE(waitUntil([&] { return chains.workersSeen() >= static_cast<std::size_t>(cores()); }));
    Counter finished;
    std::atomic<int> ran{0};
    DispatchQueue::global().async([&] {
        DispatchGroup children;
        for (int i = 0; i < 20; ++i) children.async(DispatchQueue::global(), [&] { ++ran; });
        finished.add(children.wait(bound) ? 1 : 2);
    });
    EXPECT_TRUE(finished.waitFor(1));
    EXPECT_EQ(finished.value(), 1) << "children stranded: " << ran.load() << " of 20 ran";
}

void keepResubmitting() { DispatchQueue::global(QoS::utility).async(keepResubmitting); }

TEST(WorkerPoolDeathTest, ExitWithWorkPendingEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Workers busy, blocks waiting behind them, blocks that keep queueing more, a
            // serial queue with a backlog and a ticking timer, all while the process exits.
            Counter running;
            const int busy = 2 * cores();
            for (int i = 0; i < busy; ++i) {
                DispatchQueue::global(qosNumber(i)).async([&] {
                    running.add();
                    for (int k = 0; k < 1000; ++k) DispatchQueue::global(qosNumber(k)).async([] {});
                    keepResubmitting();
                    Counter never;
                    never.waitFor(1, std::chrono::hours(1));
                });
            }
            DispatchQueue serial("test.pool.exit");
            for (int i = 0; i < 10000; ++i) serial.async([] {});
            auto timer = DispatchSourceTimer::make(DispatchQueue::global());
            timer->schedule(std::chrono::milliseconds(0), std::chrono::microseconds(100));
            timer->setEventHandler([] {});
            timer->resume();
            if (!running.waitFor(cores())) std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
