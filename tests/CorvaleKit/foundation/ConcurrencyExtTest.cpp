/*
 * Tests for the kit's concurrency helpers. `background` runs a task off the main thread, then runs
 * a completion on the main thread after a delay counted from the task's end. `with` runs a
 * callable while holding a mutex. `startTask` runs work off the main thread and passes any
 * exception to a handler. `asyncForEach` waits on each element's future before it starts the next
 * element, and it stops at the first error. Tests that expect a main-thread completion pump the
 * main run loop with `runUntil`, capped at 10 s, so the completion can run before the assertions
 * read the shared atomics.
 */
#include "CorvaleKit/foundation/DispatchQueueExt.h"
#include "CorvaleKit/foundation/LockExt.h"
#include "CorvaleKit/foundation/SequenceExt.h"
#include "CorvaleKit/foundation/TaskExt.h"
#include "CorvaleKit/foundation/TextError.h"

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(BackgroundExt, TaskOffMainThenCompletionOnMainAfterTheDelay) {
    // Starts true, so the check fails if the task never writes it.
    std::atomic<bool> taskOnMain{true};
    std::atomic<bool> completionOnMain{false};
    std::atomic<bool> done{false};
    // taskEnd is written by the task and completionAt by the completion; both are read only after
    // done turns true.
    std::chrono::steady_clock::time_point taskEnd, completionAt;
    corvale::background(
        0.3,
        [&] {
            taskOnMain = sys::DispatchQueue::isMainThread();
            std::this_thread::sleep_for(100ms);  // the delay must count from here
            taskEnd = std::chrono::steady_clock::now();
        },
        [&] {
            completionAt = std::chrono::steady_clock::now();
            completionOnMain = sys::DispatchQueue::isMainThread();
            done = true;
        });
    // The completion is expected on the main thread, so the test pumps the main run loop until
    // done turns true and fails after 10 s.
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return done.load(); }, 10s));
    EXPECT_FALSE(taskOnMain);
    EXPECT_TRUE(completionOnMain);
    // With the 100 ms sleep, a delay counted from the call would put the completion about 300 ms
    // after the call but only about 200 ms after taskEnd, which fails this check.
    EXPECT_GE(completionAt - taskEnd, 300ms);
}

TEST(BackgroundExt, CompletionWithoutTaskAndTaskWithoutCompletion) {
    std::atomic<bool> completed{false};
    auto start = std::chrono::steady_clock::now();
    // An empty task leaves only the delay and the completion, so the completion still waits 0.2 s.
    corvale::background(0.2, {}, [&] { completed = true; });
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return completed.load(); }, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);

    std::promise<void> ran;
    // No completion is given here, so nothing needs the main run loop; the promise is waited on
    // directly.
    corvale::background(0, [&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);

    std::atomic<bool> soon{false};
    corvale::background(-5, {}, [&] { soon = true; });  // a negative delay means none
    EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return soon.load(); }, 10s));
}

TEST(LockExt, ReturnsTheResultAndReleasesOnThrow) {
    std::mutex lock;
    // `with` hands back whatever the callable returns.
    EXPECT_EQ(corvale::with(lock, [] { return 42; }), 42);
    EXPECT_THROW(corvale::with(lock, []() -> int { throw corvale::TextError("no"); }),
                 corvale::TextError);
    EXPECT_TRUE(lock.try_lock()) << "the lock is free again after the throw";
    lock.unlock();

    // Four threads each add 10000 under the lock; the total reaches 4 × 10000 = 40000 only if no
    // increment is lost.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) corvale::with(lock, [&] { ++counter; });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(TaskExt, RunsOffMainAndHandsErrorsToTheHandler) {
    std::promise<bool> onMain;
    // The first argument is an optional QoS; nullopt passes none.
    corvale::startTask(std::nullopt, [&] { onMain.set_value(sys::DispatchQueue::isMainThread()); },
                       [](std::exception_ptr) { ADD_FAILURE() << "no error expected"; });
    auto ran = onMain.get_future();
    ASSERT_EQ(ran.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(ran.get());

    std::promise<std::string> caught;
    corvale::startTask(sys::QoS::userInitiated, [] { throw corvale::TextError("Disk full"); },
                       [&](std::exception_ptr error) {
                           // TextError is caught here as sys::Error, and its localizedDescription
                           // is the text it was built with.
                           try {
                               std::rethrow_exception(error);
                           } catch (const sys::Error& e) {
                               caught.set_value(e.localizedDescription());
                           }
                       });
    auto message = caught.get_future();
    ASSERT_EQ(message.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(message.get(), "Disk full");
}

TEST(AsyncForEach, InOrderOneAfterTheOther) {
    std::vector<int> seen;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    corvale::asyncForEach(std::vector<int>{1, 2, 3, 4}, [&](int value) {
        // Each element's future is an async task. If asyncForEach started the next element before
        // waiting, two tasks would overlap during the 5 ms sleep and mostAtOnce would exceed 1.
        return std::async(std::launch::async, [&, value] {
            int now = ++running;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            std::this_thread::sleep_for(5ms);
            seen.push_back(value);
            --running;
        });
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(mostAtOnce, 1);
}

TEST(AsyncForEach, FirstErrorStopsTheLoop) {
    struct Case {
        const char* name;
        bool throwsInFuture;
    };
    // Element 2 fails in two ways: the operation throws before it returns a future, or a deferred
    // future rethrows when it is waited on.
    for (const auto& c : {Case{"thrown by the operation", false}, Case{"carried by its future", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<int> seen;
        auto run = [&] {
            corvale::asyncForEach(std::vector<int>{1, 2, 3}, [&](int value) {
                seen.push_back(value);
                if (value == 2 && !c.throwsInFuture) throw corvale::TextError("two");
                // std::launch::deferred runs the body only when asyncForEach waits on the future,
                // so the throw comes from that wait.
                return std::async(std::launch::deferred, [value, &c] {
                    if (value == 2 && c.throwsInFuture) throw corvale::TextError("two");
                });
            });
        };
        EXPECT_THROW(run(), corvale::TextError);
        // Element 3 never reaches the operation, so seen stops at {1, 2}.
        EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    }
}

TEST(AsyncForEach, SynchronousOperations) {
    int sum = 0;
    // An operation that returns void is accepted too; 1 + 2 + 3 = 6 shows that each element was
    // visited.
    corvale::asyncForEach(std::vector<int>{1, 2, 3}, [&](int v) { sum += v; });
    EXPECT_EQ(sum, 6);
}

}  // namespace
