#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

// The system's cryptographically secure generator (the C library's arc4random family,
// seeded from the kernel). Bounded draws are uniform, without modulo bias.
class SecureRandom {
public:
    // Uniform in 0 up to upperBound - 1; 0 when upperBound is 0 or 1.
    static std::uint32_t uniform(std::uint32_t upperBound);
    // The same for a 64-bit bound.
    static std::uint64_t uniform64(std::uint64_t upperBound);
    static void fill(void* bytes, std::size_t count);
    // `byteCount` random bytes as lower-case hexadecimal text, for names no one can guess.
    static std::string hex(std::size_t byteCount);
};

}  // namespace sys
