/*
 * Each edge is one bit, so a Set is the bitwise OR of its edges and contains() tests a single bit:
 * horizontal() holds 2|8 = 10, which contains leading but not top.
 */
#pragma once

#include <cstdint>

namespace sys {

// The four edges of a view, and sets of them.
struct Edge {
    enum Value : std::uint8_t { top = 1, leading = 2, bottom = 4, trailing = 8 };
    struct Set {
        std::uint8_t bits = 0;
        constexpr Set(std::uint8_t b = 0) : bits(b) {}
        static constexpr Set all() { return Set(top | leading | bottom | trailing); }
        static constexpr Set horizontal() { return Set(leading | trailing); }
        static constexpr Set vertical() { return Set(top | bottom); }
        constexpr bool contains(Value edge) const { return (bits & edge) != 0; }
        constexpr Set operator|(Set other) const { return Set(bits | other.bits); }
    };
};

}  // namespace sys
