#include "System/Graphics/detail/DeflateBlockHeader.h"

#include <algorithm>
#include <cstring>

namespace sys::detail {

namespace {

// Reads bits from a fixed bit onward, refusing to read past the end.
class Bits {
public:
    Bits(const std::uint8_t* bytes, std::size_t count, std::uint64_t bit)
        : bytes_(bytes), end_(std::uint64_t{count} * 8), at_(bit) {}

    bool ok() const { return ok_; }

    // `n` (at most 16) bits, the first read the least significant.
    std::uint32_t get(int n) {
        if (at_ + static_cast<std::uint64_t>(n) > end_) {
            ok_ = false;
            at_ = end_;
            return 0;
        }
        std::uint32_t value = 0;
        const std::uint64_t byte = at_ >> 3;
        const int shift = static_cast<int>(at_ & 7);
        // Three bytes hold any 16 bits from any offset; fewer at the very end.
        const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(3, end_ / 8 - byte));
        for (std::size_t i = 0; i < have; ++i) value |= std::uint32_t{bytes_[byte + i]} << (8 * i);
        at_ += static_cast<std::uint64_t>(n);
        return (value >> shift) & ((1u << n) - 1);
    }

private:
    const std::uint8_t* bytes_;
    std::uint64_t end_;
    std::uint64_t at_;
    bool ok_ = true;
};

constexpr int kMaxBits = 15;

// A canonical Huffman code given by its lengths, decoded a bit at a time.
struct Code {
    std::uint16_t count[kMaxBits + 1] = {};
    std::uint16_t symbol[288];  // filled by build before use

    // Whether the lengths make a complete code: neither over-subscribed nor with codes left.
    bool build(const std::uint8_t* lengths, int n) {
        for (int i = 0; i < n; ++i) ++count[lengths[i]];
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left <<= 1;
            left -= count[len];
            if (left < 0) return false;
        }
        if (left != 0) return false;
        std::uint16_t offset[kMaxBits + 2] = {};
        for (int len = 1; len <= kMaxBits; ++len) offset[len + 1] = static_cast<std::uint16_t>(offset[len] + count[len]);
        for (int i = 0; i < n; ++i)
            if (lengths[i]) symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
        return true;
    }

    int decode(Bits& bits, int longest) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= longest; ++len) {
            code |= static_cast<int>(bits.get(1));
            if (!bits.ok()) return -1;
            const int n = count[len];
            if (code - n < first) return symbol[index + (code - first)];
            index += n;
            first += n;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }
};

constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

}  // namespace

bool DeflateBlockHeader::isStrictDynamic(const std::uint8_t* bytes, std::size_t count, std::uint64_t bit) {
    Bits bits(bytes, count, bit);
    bits.get(1);  // whether it is the last block: either may stand anywhere
    if (bits.get(2) != 2) return false;
    const int literals = static_cast<int>(bits.get(5)) + 257;
    const int distances = static_cast<int>(bits.get(5)) + 1;
    const int lengthCodes = static_cast<int>(bits.get(4)) + 4;
    if (!bits.ok() || literals > 286 || distances > 30) return false;

    std::uint8_t codeLengths[19] = {};
    // Nearly every place that is no header fails here: the code-length code is seldom complete.
    int left = 0;
    for (int i = 0; i < lengthCodes; ++i) {
        const std::uint32_t length = bits.get(3);
        codeLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(length);
        if (length) left += 128 >> length;
    }
    if (!bits.ok() || left != 128) return false;
    Code lengthCode;
    if (!lengthCode.build(codeLengths, 19)) return false;

    std::uint8_t lengths[286 + 30];  // every one written before it is read
    const int total = literals + distances;
    for (int i = 0; i < total;) {
        const int symbol = lengthCode.decode(bits, 7);
        if (symbol < 0) return false;
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        int repeat;
        if (symbol == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + static_cast<int>(bits.get(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(bits.get(3));
        } else {
            repeat = 11 + static_cast<int>(bits.get(7));
        }
        if (!bits.ok() || i + repeat > total) return false;
        std::fill(lengths + i, lengths + i + repeat, value);
        i += repeat;
    }
    if (lengths[256] == 0) return false;
    Code literalCode, distanceCode;
    return literalCode.build(lengths, literals) && distanceCode.build(lengths + literals, distances);
}

std::optional<std::uint64_t> DeflateBlockHeader::find(const std::uint8_t* bytes, std::size_t count,
                                                      std::uint64_t from, std::uint64_t until) {
    until = std::min<std::uint64_t>(until, std::uint64_t{count} * 8);
    for (std::uint64_t bit = from; bit < until; ++bit) {
        const std::uint64_t byte = bit >> 3;
        if (byte + 16 <= count) {
            // Nearly every place fails on the block type, the code counts or the code-length
            // code's completeness, read here from one word without the full reader: the 74
            // bits up to the last code length lie in the 16 bytes from this one.
            std::uint64_t low, high;
            std::memcpy(&low, bytes + byte, 8);
            std::memcpy(&high, bytes + byte + 8, 8);
            const unsigned __int128 word = ((static_cast<unsigned __int128>(high) << 64) | low) >> (bit & 7);
            const auto head = static_cast<std::uint32_t>(word);
            if (((head >> 1) & 3) != 2 || ((head >> 3) & 31) > 29 || ((head >> 8) & 31) > 29) continue;
            const int lengthCodes = static_cast<int>((head >> 13) & 15) + 4;
            int sum = 0;
            for (int i = 0; i < lengthCodes; ++i) {
                const auto length = static_cast<int>(static_cast<std::uint32_t>(word >> (17 + 3 * i)) & 7);
                if (length) sum += 128 >> length;
            }
            if (sum != 128) continue;
        }
        if (isStrictDynamic(bytes, count, bit)) return bit;
    }
    return std::nullopt;
}

}  // namespace sys::detail
