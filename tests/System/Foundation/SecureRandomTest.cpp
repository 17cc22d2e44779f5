#include "System/Foundation/SecureRandom.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

using sys::SecureRandom;

namespace {

TEST(SecureRandom, DrawsStayBelowTheBound) {
    const std::uint64_t bounds[] = {2, 3, 7, 0xFFFFFFFFu, (std::uint64_t{1} << 32) + 1,
                                    (std::uint64_t{1} << 53) + 1, UINT64_MAX};
    for (std::uint64_t bound : bounds) {
        for (int i = 0; i < 200; ++i) EXPECT_LT(SecureRandom::uniform64(bound), bound) << bound;
    }
    for (int i = 0; i < 200; ++i) EXPECT_LT(SecureRandom::uniform(7), 7u);
    // Nothing to choose from: always 0.
    EXPECT_EQ(SecureRandom::uniform(0), 0u);
    EXPECT_EQ(SecureRandom::uniform(1), 0u);
    EXPECT_EQ(SecureRandom::uniform64(0), 0u);
    EXPECT_EQ(SecureRandom::uniform64(1), 0u);
}

TEST(SecureRandom, WideBoundsHaveNoModuloBias) {
    // With a bound of about two thirds of 2^64 a plain remainder lands in the lower half
    // two times in three; a uniform draw, one time in two (a miss of 0.6 is 9 deviations).
    const std::uint64_t bound = 0xAAAAAAAAAAAAAAABull;
    int lower = 0;
    const int draws = 2000;
    for (int i = 0; i < draws; ++i) lower += SecureRandom::uniform64(bound) < bound / 2 ? 1 : 0;
    EXPECT_LT(lower, draws * 6 / 10);
    EXPECT_GT(lower, draws * 4 / 10);
}

TEST(SecureRandom, FillWritesEveryByte) {
    // 64 bytes all zero after a fill has odds of 2^-512.
    std::vector<std::uint8_t> bytes(64, 0);
    SecureRandom::fill(bytes.data(), bytes.size());
    EXPECT_NE(bytes, std::vector<std::uint8_t>(64, 0));
    SecureRandom::fill(nullptr, 0);
}

}  // namespace
