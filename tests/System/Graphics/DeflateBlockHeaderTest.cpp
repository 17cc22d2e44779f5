// A dynamic block header counts only when every inflater reads it alike: the search for where
// a range of a PNG's stream may start, and the check of each block zlib reads, rest on it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "System/Graphics/detail/DeflateBlockHeader.h"

namespace {

using sys::detail::DeflateBlockHeader;

// Writes bits as deflate reads them: the first written is the least significant.
class BitWriter {
public:
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (at_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (1u << (at_ % 8)));
            ++at_;
        }
    }
    // A Huffman code, its first bit the most significant.
    void code(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) bits((code >> i) & 1, 1);
    }
    const std::vector<std::uint8_t>& done() {
        bytes_.resize(bytes_.size() + 16);  // room the search may look into
        return bytes_;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t at_ = 0;
};

// The canonical codes of the given lengths.
std::vector<std::uint32_t> canonical(const std::vector<int>& lengths) {
    int count[16] = {}, next[16] = {};
    for (int length : lengths) ++count[length];
    count[0] = 0;
    for (int length = 1, code = 0; length < 16; ++length) {
        code = (code + count[length - 1]) << 1;
        next[length] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i]) codes[i] = static_cast<std::uint32_t>(next[lengths[i]]++);
    return codes;
}

struct Header {
    int literals = 257, distances = 2;
    std::vector<int> lengths;  // of the literal/length codes, then the distance codes
    // Code-length symbols written after the lengths (a 16 first, a repeat too long).
    std::vector<std::pair<int, int>> raw;  // symbol, its extra bits' value
    int type = 2;
};

// A header whose literal/length code is complete: 255 codes of 8 bits and two of 9.
Header wholeHeader() {
    Header h;
    h.lengths.assign(257, 8);
    h.lengths[255] = h.lengths[256] = 9;
    h.lengths.push_back(1);
    h.lengths.push_back(1);
    return h;
}

// Writes `h` `offset` bits into a buffer, with a code-length code of all 19 symbols (thirteen
// of 4 bits, six of 5: complete).
std::vector<std::uint8_t> write(const Header& h, int offset = 0) {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<int> codeLengths(19, 4);
    for (int symbol : {14, 15, 16, 17, 18, 13}) codeLengths[symbol] = 5;
    const auto codes = canonical(codeLengths);
    BitWriter out;
    out.bits(0, offset);
    out.bits(0, 1);
    out.bits(static_cast<std::uint32_t>(h.type), 2);
    out.bits(static_cast<std::uint32_t>(h.literals - 257), 5);
    out.bits(static_cast<std::uint32_t>(h.distances - 1), 5);
    out.bits(15, 4);
    for (int i = 0; i < 19; ++i) out.bits(static_cast<std::uint32_t>(codeLengths[order[i]]), 3);
    auto symbol = [&](int s, int extra) {
        out.code(codes[s], codeLengths[s]);
        if (s == 16) out.bits(static_cast<std::uint32_t>(extra), 2);
        if (s == 17) out.bits(static_cast<std::uint32_t>(extra), 3);
        if (s == 18) out.bits(static_cast<std::uint32_t>(extra), 7);
    };
    for (int length : h.lengths) symbol(length, 0);
    for (const auto& [s, extra] : h.raw) symbol(s, extra);
    return out.done();
}

TEST(DeflateBlockHeaderTest, OnlyHeadersEveryInflaterReadsAlikeCount) {
    auto changed = [](auto change) {
        Header h = wholeHeader();
        change(h);
        return h;
    };
    const struct {
        const char* what;
        Header header;
        bool counts;
    } cases[] = {
        {"complete codes", wholeHeader(), true},
        {"a fixed-Huffman block", changed([](Header& h) { h.type = 1; }), false},
        {"a literal left out: an incomplete code", changed([](Header& h) { h.lengths[10] = 0; }), false},
        {"a literal too many: an over-subscribed code", changed([](Header& h) { h.lengths[255] = 8; }), false},
        {"no end-of-block code",
         changed([](Header& h) {
             h.lengths[256] = 0;
             h.lengths[254] = 9;
         }),
         false},
        {"one distance code (zlib reads it, others may not)",
         changed([](Header& h) {
             h.lengths.pop_back();
             h.distances = 1;
         }),
         false},
        {"no distance code", changed([](Header& h) { h.lengths[257] = h.lengths[258] = 0; }), false},
        {"31 distance codes",
         changed([](Header& h) {
             h.distances = 31;
             h.lengths.resize(257 + 31, 0);
             h.lengths[257] = h.lengths[258] = 1;
         }),
         false},
        {"a repeat before any length",
         changed([](Header& h) {
             h.lengths.clear();
             h.raw = {{16, 0}};
         }),
         false},
        {"a run of zeros past the last code",
         changed([](Header& h) {
             h.lengths.resize(250);
             h.raw = {{18, 0}};
         }),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = write(c.header);
        EXPECT_EQ(DeflateBlockHeader::isStrictDynamic(bytes.data(), bytes.size(), 0), c.counts);
    }

    // Cut short anywhere, it does not count.
    const auto whole = write(wholeHeader());
    const std::size_t length = whole.size() - 16;  // less the room left after it
    EXPECT_TRUE(DeflateBlockHeader::isStrictDynamic(whole.data(), length, 0));
    for (std::size_t keep : {std::size_t{1}, std::size_t{3}, std::size_t{20}, length / 2, length - 1})
        EXPECT_FALSE(DeflateBlockHeader::isStrictDynamic(whole.data(), keep, 0)) << keep << " bytes";
}

TEST(DeflateBlockHeaderTest, TheSearchFindsTheFirstHeaderAtAnyBitOffset) {
    for (int offset : {0, 1, 5, 7, 8, 13, 100}) {
        SCOPED_TRACE(offset);
        const auto bytes = write(wholeHeader(), offset);
        EXPECT_EQ(DeflateBlockHeader::find(bytes.data(), bytes.size(), 0, bytes.size() * 8),
                  std::optional<std::uint64_t>(offset));
        // Not before where it is told to look, nor at or past where it is told to stop.
        EXPECT_EQ(DeflateBlockHeader::find(bytes.data(), bytes.size(), static_cast<std::uint64_t>(offset) + 1,
                                           bytes.size() * 8),
                  std::nullopt);
        EXPECT_EQ(DeflateBlockHeader::find(bytes.data(), bytes.size(), 0, static_cast<std::uint64_t>(offset)), std::nullopt);
    }
}

}  // namespace
