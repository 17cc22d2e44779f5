/*
 * Tests DispatchOnce::perform. Among racing callers the block runs once, and every caller returns
 * only after that run, so the plain int written inside is visible to all of them. A block that
 * throws does not count as the run, and the next caller runs its own block.
 */
#include "System/Dispatch/DispatchOnce.h"
#include "System/Dispatch/DispatchQueue.h"
#include "tests/System/Dispatch/DispatchTestSupport.h"

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using namespace corvale::test;
using sys::DispatchOnce;
using sys::DispatchQueue;

TEST(DispatchOnce, RunsOnceAcrossRacingThreadsAndEveryoneSeesTheResult) {
    DispatchOnce once;
    std::atomic<int> runs{0};
    int value = 0;  // written once, read after perform() by every thread
    std::atomic<int> mismatches{0};
    Counter finished;
    constexpr int racers = 16;
    for (int i = 0; i < racers; ++i) {
        DispatchQueue::global().async([&] {
            once.perform([&] {
                ++runs;
                value = 42;
            });
            // value is a plain int, so finding 42 here in every racer shows perform() never
            // returns before the winning block has finished.
            if (value != 42) ++mismatches;
            finished.add();
        });
    }
    ASSERT_TRUE(finished.waitFor(racers));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(DispatchOnce, ABlockThatThrowsLeavesItForTheNextCaller) {
    DispatchOnce once;
    int runs = 0;
    EXPECT_THROW(once.perform([&] {
        ++runs;
        throw std::runtime_error("not yet");
    }),
                 std::runtime_error);
    // This first successful block marks the once as done, so the next call is skipped and runs
    // ends at 2.
    once.perform([&] { ++runs; });
    once.perform([&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

}  // namespace
