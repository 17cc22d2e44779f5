#pragma once

#include <cstdint>

#include "System/Graphics/Geometry.h"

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

struct EdgeInsets {
    CGFloat top = 0;
    CGFloat leading = 0;
    CGFloat bottom = 0;
    CGFloat trailing = 0;

    static constexpr EdgeInsets all(CGFloat length) { return {length, length, length, length}; }
    static constexpr EdgeInsets edges(Edge::Set set, CGFloat length) {
        return {set.contains(Edge::top) ? length : 0, set.contains(Edge::leading) ? length : 0,
                set.contains(Edge::bottom) ? length : 0, set.contains(Edge::trailing) ? length : 0};
    }
    constexpr CGFloat horizontal() const { return leading + trailing; }
    constexpr CGFloat vertical() const { return top + bottom; }

    bool operator==(const EdgeInsets&) const = default;
};

}  // namespace sys
