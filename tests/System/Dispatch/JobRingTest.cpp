#include "System/Dispatch/detail/JobRing.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using sys::detail::JobRing;
using sys::detail::PoolJob;

TEST(JobRing, KeepsFirstInFirstOutAcrossGrowthWrapAroundAndRelease) {
    // Bursts that wrap the head around before the ring grows, empty it, and grow it past
    // the size it gives back when empty.
    struct Step {
        int push;
        int pop;
    };
    const Step steps[] = {{40, 30}, {60, 50}, {200, 100}, {0, 120}, {9000, 9000}, {3, 1}, {70, 72}};
    JobRing ring;
    std::vector<int> seen;
    int next = 0;
    int held = 0;
    for (auto [push, pop] : steps) {
        for (int i = 0; i < push; ++i) ring.push(PoolJob{nullptr, [&seen, value = next++] { seen.push_back(value); }});
        held += push;
        for (int i = 0; i < pop; ++i) ring.pop().block();
        held -= pop;
        ASSERT_EQ(ring.size(), static_cast<std::size_t>(held));
    }
    EXPECT_TRUE(ring.empty());
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(next));
    for (int i = 0; i < next; ++i) ASSERT_EQ(seen[i], i);
}

}  // namespace
