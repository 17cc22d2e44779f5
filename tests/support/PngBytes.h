#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvale::test {

// PNG files built byte by byte, so a test says exactly what each chunk holds and forges a
// checksum where it means to.

inline std::uint32_t pngCrc(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string bigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A chunk with its length and a right checksum.
inline std::string pngChunk(const std::string& type, const std::string& data) {
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian32(pngCrc(type + data));
}

inline std::string pngHeaderChunk(std::uint32_t width, std::uint32_t height, int depth, int colourType,
                                  int interlace = 0) {
    return pngChunk("IHDR", bigEndian32(width) + bigEndian32(height) +
                                std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0,
                                            static_cast<char>(interlace)});
}

// The signature, the chunks given, and IEND.
inline std::string pngFile(const std::vector<std::string>& chunks) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    for (const auto& chunk : chunks) png += chunk;
    return png + pngChunk("IEND", "");
}

// A zlib stream of stored blocks: the bytes as they are, so a test decides exactly what
// inflates. `checksum` replaces the Adler-32 when given.
inline std::string zlibStored(const std::string& raw, std::int64_t checksum = -1) {
    std::string out("\x78\x01", 2);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(n & 255);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(~n & 255);
        out += static_cast<char>((~n >> 8) & 255);
        out += raw.substr(at, n);
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return out + bigEndian32(checksum >= 0 ? static_cast<std::uint32_t>(checksum) : (b << 16) | a);
}

// The chunks of a PNG file in order, as (type, data).
inline std::vector<std::pair<std::string, std::string>> pngChunks(const std::string& png) {
    std::vector<std::pair<std::string, std::string>> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
        chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

}  // namespace corvale::test
