#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sys::detail {

// Deflate's dynamic-Huffman block header read on its own, bit by bit, where no inflater has
// been: to find where a block may start in the middle of a stream, and to tell a header that
// every inflater reads alike from one that only some accept. A header counts only when it is
// strictly whole: a dynamic block, at most 286 literal/length and 30 distance codes, a
// complete code-length code whose lengths decode without a repeat running over, complete
// literal/length and distance codes, and an end-of-block code.
class DeflateBlockHeader {
public:
    // Whether such a header starts at bit `bit` of `bytes` (bits counted from the least
    // significant of each byte, as deflate reads them).
    static bool isStrictDynamic(const std::uint8_t* bytes, std::size_t count, std::uint64_t bit);
    // The first bit in [from, until) where one starts.
    static std::optional<std::uint64_t> find(const std::uint8_t* bytes, std::size_t count, std::uint64_t from,
                                             std::uint64_t until);
};

}  // namespace sys::detail
