#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sys::detail {

// Reads of fixed-width integers and signatures from encoded image bytes. Callers check the
// length before reading a number; startsWith checks it itself.

inline std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// Whether `signature` (`length` bytes, which may include NULs) lies at `offset`.
inline bool startsWith(const std::uint8_t* bytes, std::size_t count, std::size_t offset,
                       const char* signature, std::size_t length) {
    return bytes && count >= offset + length && std::memcmp(bytes + offset, signature, length) == 0;
}

}  // namespace sys::detail
