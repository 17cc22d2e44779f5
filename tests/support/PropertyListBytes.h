#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvale::test {

// Hand-made property-list bytes, for the hostile shapes no writer of ours produces.

inline std::string bigEndianBytes(std::uint64_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// An XML list of `depth` arrays nested in one another, closed or left open.
inline std::string nestedXMLArrays(std::size_t depth, bool closed) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    out.reserve(out.size() + depth * 15 + 8);
    for (std::size_t i = 0; i < depth; ++i) out += "<array>";
    if (!closed) return out;
    for (std::size_t i = 0; i < depth; ++i) out += "</array>";
    return out + "</plist>";
}

// One binary collection object: `marker` 0xA0 for an array, 0xC0 a set, 0xD0 a dictionary
// (whose references are its keys, then its values). References take four bytes.
inline std::string binaryCollection(const std::vector<std::uint32_t>& refs,
                                    unsigned char marker = 0xA0) {
    std::size_t count = marker == 0xD0 ? refs.size() / 2 : refs.size();
    std::string out;
    if (count < 15) {
        out += static_cast<char>(marker | count);
    } else {
        out += static_cast<char>(marker | 0x0F);
        out += '\x12';
        out += bigEndianBytes(count, 4);
    }
    for (auto r : refs) out += bigEndianBytes(r, 4);
    return out;
}

// A binary list of the given objects (each its encoded bytes), with eight-byte offsets and
// four-byte references.
inline std::string binaryList(const std::vector<std::string>& objects, std::uint64_t top = 0) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    std::uint64_t table = out.size();
    for (auto offset : offsets) out += bigEndianBytes(offset, 8);
    out += std::string(6, '\0');
    out += '\x08';  // offset size
    out += '\x04';  // reference size
    return out + bigEndianBytes(objects.size(), 8) + bigEndianBytes(top, 8) +
           bigEndianBytes(table, 8);
}

// A binary list of `depth` arrays, each holding the next, with `marker` choosing the kind.
inline std::string nestedBinaryCollections(std::size_t depth, unsigned char marker = 0xA0) {
    std::vector<std::string> objects;
    objects.reserve(depth);
    for (std::size_t i = 0; i + 1 < depth; ++i)
        objects.push_back(binaryCollection({static_cast<std::uint32_t>(i + 1)}, marker));
    objects.push_back(binaryCollection({}, marker));
    return binaryList(objects);
}

// A binary list of `levels` arrays, each holding the next one twice: a few hundred bytes that
// stand for 2^levels values.
inline std::string sharedArrayBomb(std::size_t levels) {
    std::vector<std::string> objects;
    for (std::size_t i = 0; i + 1 < levels; ++i) {
        auto next = static_cast<std::uint32_t>(i + 1);
        objects.push_back(binaryCollection({next, next}));
    }
    objects.push_back(binaryCollection({}));
    return binaryList(objects);
}

}  // namespace corvale::test
