#include "System/Foundation/SecureRandom.h"

#include <stdlib.h>

#include <vector>

namespace sys {

std::uint32_t SecureRandom::uniform(std::uint32_t upperBound) {
    return arc4random_uniform(upperBound);
}

std::uint64_t SecureRandom::uniform64(std::uint64_t upperBound) {
    if (upperBound < 2) return 0;
    if (upperBound <= UINT32_MAX) return arc4random_uniform(static_cast<std::uint32_t>(upperBound));
    // Reject the low values that would make the remainder favour small results:
    // 2^64 mod upperBound of them, so what is left is a whole number of bound-sized runs.
    const std::uint64_t threshold = (0 - upperBound) % upperBound;
    std::uint64_t r = 0;
    do {
        arc4random_buf(&r, sizeof r);
    } while (r < threshold);
    return r % upperBound;
}

void SecureRandom::fill(void* bytes, std::size_t count) { arc4random_buf(bytes, count); }

std::string SecureRandom::hex(std::size_t byteCount) {
    static constexpr char digits[] = "0123456789abcdef";
    std::vector<unsigned char> bytes(byteCount);
    arc4random_buf(bytes.data(), byteCount);
    std::string text;
    text.reserve(byteCount * 2);
    for (unsigned char b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

}  // namespace sys
