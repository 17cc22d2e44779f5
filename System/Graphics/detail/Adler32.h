#pragma once

#include <cstdint>

namespace sys::detail {

// The Adler-32 of two pieces one after the other, from the checksums of each (as zlib's
// adler32_combine): pieces of one stream are summed apart, on the threads that handle them.
inline std::uint32_t adlerCombine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    constexpr std::uint64_t kBase = 65521;
    const std::uint64_t rem = secondLength % kBase;
    std::uint64_t sum1 = first & 0xffff;
    std::uint64_t sum2 = (rem * sum1) % kBase;
    sum1 += (second & 0xffff) + kBase - 1;
    sum2 += ((first >> 16) & 0xffff) + ((second >> 16) & 0xffff) + kBase - rem;
    if (sum1 >= kBase) sum1 -= kBase;
    if (sum1 >= kBase) sum1 -= kBase;
    if (sum2 >= (kBase << 1)) sum2 -= (kBase << 1);
    if (sum2 >= kBase) sum2 -= kBase;
    return static_cast<std::uint32_t>(sum1 | (sum2 << 16));
}

}  // namespace sys::detail
