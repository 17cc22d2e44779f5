/*
 * Tests DispatchGroup, a count of outstanding work. enter() raises the count and leave() lowers
 * it; when it reaches zero, the notify() blocks registered for that round are submitted to their
 * queues and wait() returns. group.async() ties a block to the count. Main-queue notifications run
 * only while runMainUntil pumps the main loop, and a leave() without a matching enter() is fatal.
 */
#include "System/Dispatch/DispatchGroup.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/System/Dispatch/DispatchTestSupport.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace corvale::test;
using sys::DispatchGroup;
using sys::DispatchQueue;
using sys::QoS;
using sys::RunLoop;

TEST(DispatchGroup, NotifiesOnMainOnceEveryLoadHasLeft) {
    DispatchGroup group;
    std::atomic<int> loaded{0};
    std::atomic<int> seenAtNotify{-1};
    std::atomic<bool> notifiedOnMain{false};
    Counter notified;
    constexpr int loads = 12;
    for (int i = 0; i < loads; ++i) {
        group.enter();
        // The group is captured by copy; since the notify on the original fires after these
        // leaves, the copies must share its count.
        DispatchQueue::global(i % 2 ? QoS::utility : QoS::userInitiated).async([&, group] {
            ++loaded;
            group.leave();
        });
    }
    // This is registered after every enter(), so it has to wait for all 12 loads; seenAtNotify
    // checks that every increment came first.
    group.notify(DispatchQueue::main(), [&] {
        seenAtNotify = loaded.load();
        notifiedOnMain = DispatchQueue::isMainThread();
        notified.add();
    });
    ASSERT_TRUE(runMainUntil(notified, 1));
    EXPECT_EQ(seenAtNotify, loads);
    EXPECT_TRUE(notifiedOnMain);
}

TEST(DispatchGroup, NotifyOnAnEmptyGroupIsScheduledNotRunInline) {
    DispatchGroup group;
    Counter notified;
    group.notify(DispatchQueue::main(), [&] { notified.add(); });
    // Even with a zero count, notify() queues the block rather than running it inside the call.
    EXPECT_EQ(notified.value(), 0);  // only the main loop runs it
    ASSERT_TRUE(runMainUntil(notified, 1));

    DispatchQueue serial("test.group.empty");
    group.notify(serial, [&] { notified.add(); });
    EXPECT_TRUE(notified.waitFor(2));
}

TEST(DispatchGroup, RunsEveryNotificationInOrderAndOnlyForItsRound) {
    DispatchGroup group;
    DispatchQueue serial("test.group.rounds");
    SharedList<int> order;
    Counter ran;
    group.enter();
    // Three notifications in one round are expected to run in registration order on the serial
    // queue.
    for (int i = 0; i < 3; ++i) group.notify(serial, [&, i] { order.push(i); ran.add(); });
    EXPECT_EQ(ran.value(), 0);
    group.leave();
    ASSERT_TRUE(ran.waitFor(3));

    // A second round: its notification waits for its own leave.
    group.enter();
    group.notify(serial, [&] { order.push(9); ran.add(); });
    // An empty sync flushes everything already queued on the serial queue, showing the second
    // round's notification was not submitted before its leave().
    serial.sync([] {});
    EXPECT_EQ(ran.value(), 3);
    group.leave();
    ASSERT_TRUE(ran.waitFor(4));
    EXPECT_EQ(order.items(), (std::vector<int>{0, 1, 2, 9}));
}

TEST(DispatchGroup, WaitReturnsOnceTheWorkIsDone) {
    DispatchGroup group;
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i) group.async(DispatchQueue::global(), [&] { ++done; });
    // A true result must mean all 20 blocks have run, as the count check that follows confirms.
    EXPECT_TRUE(group.wait(bound));
    EXPECT_EQ(done.load(), 20);

    group.enter();
    std::thread leaver([&] { group.leave(); });
    group.wait();
    leaver.join();
    // A zero timeout just polls; with the count back at zero it returns true at once.
    EXPECT_TRUE(group.wait(0ms));
}

TEST(DispatchGroup, WaitTimesOutWhileWorkIsOutstanding) {
    DispatchGroup group;
    group.enter();
    auto start = std::chrono::steady_clock::now();
    // The wait must both fail and take at least its full 20ms.
    EXPECT_FALSE(group.wait(20ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    EXPECT_FALSE(group.wait(0ms));
    group.leave();
    EXPECT_TRUE(group.wait(bound));
}

TEST(DispatchGroup, ManyConcurrentEntersAndLeavesBalance) {
    DispatchGroup group;
    Counter notified;
    std::atomic<int> left{0};
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    // Keep the group open while the producers race, so the notification waits for all.
    group.enter();
    group.notify(DispatchQueue::global(), [&] { notified.add(); });
    std::vector<std::thread> producers;
    for (int t = 0; t < threads; ++t) {
        producers.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                group.enter();
                // Odd iterations leave on a global worker and even ones leave inline, so enter and
                // leave race across threads.
                if (i % 2) {
                    DispatchQueue::global().async([&] {
                        ++left;
                        group.leave();
                    });
                } else {
                    ++left;
                    group.leave();
                }
            }
        });
    }
    for (auto& producer : producers) producer.join();
    // This drops the initial hold, and only then can the count reach zero for the notification's
    // round, which must fire exactly once.
    group.leave();
    ASSERT_TRUE(group.wait(bound));
    ASSERT_TRUE(notified.waitFor(1));
    EXPECT_EQ(left.load(), threads * perThread);
    EXPECT_EQ(notified.value(), 1);
}

TEST(DispatchGroup, NoNotificationIsStrandedWhileTheCountHoversAroundZero) {
    // Threads take the count up and down around zero while notifications are registered and
    // waits begin: each notification belongs to a round that does end, so once the churn
    // stops every one of them has run.
    DispatchGroup group;
    std::atomic<bool> stop{false};
    std::vector<std::thread> churn;
    for (int t = 0; t < 4; ++t) {
        churn.emplace_back([&] {
            while (!stop) {
                group.enter();
                group.leave();
            }
        });
    }
    Counter notified;
    constexpr int notifications = 2000;
    for (int i = 0; i < notifications; ++i) {
        group.notify(DispatchQueue::global(), [&] { notified.add(); });
        if (i % 200 == 0) {
            // A wait started in the middle of the churn must still return within the bound.
            EXPECT_TRUE(group.wait(bound)) << "wait " << i;
        }
    }
    stop = true;
    for (auto& thread : churn) thread.join();
    EXPECT_TRUE(notified.waitFor(notifications)) << notified.value() << " of " << notifications;
    EXPECT_TRUE(group.wait(0ms));
}

TEST(DispatchGroupDeathTest, FatalOnUnbalancedLeave) {
    // The threadsafe style re-runs the test in a fresh process rather than forking one in which
    // dispatch threads are already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(DispatchGroup().leave(), "leave\\(\\) called more often than enter\\(\\)");
    EXPECT_DEATH(
        {
            DispatchGroup group;
            group.enter();
            group.leave();
            group.leave();
        },
        "more often than enter");
}

}  // namespace
