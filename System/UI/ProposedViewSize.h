#pragma once

#include <limits>
#include <optional>

#include "System/Graphics/Geometry.h"

namespace sys {

// What a parent proposes to a child: each dimension a number (zero and infinity included) or
// unspecified, which asks for the child's ideal size in it.
struct ProposedViewSize {
    std::optional<CGFloat> width;
    std::optional<CGFloat> height;

    static constexpr CGFloat infinity = std::numeric_limits<CGFloat>::infinity();
    static ProposedViewSize unspecified() { return {}; }
    static ProposedViewSize zero() { return {0.0, 0.0}; }
    static ProposedViewSize infinite() { return {infinity, infinity}; }
    static ProposedViewSize exactly(CGSize size) { return {size.width, size.height}; }

    // The proposal with an unspecified dimension taken from `size`.
    CGSize replacingUnspecified(CGSize size) const { return {width.value_or(size.width), height.value_or(size.height)}; }

    bool operator==(const ProposedViewSize&) const = default;
};

// Named dimensions of the two axes.
enum class Axis { horizontal, vertical };

}  // namespace sys
