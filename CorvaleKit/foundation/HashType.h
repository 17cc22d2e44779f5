#pragma once

#include <array>
#include <cstddef>

namespace corvale {

// The digest algorithms the kit offers.
enum class HashType { md5, sha1, sha224, sha256, sha384, sha512 };

// Digest length in bytes, indexed by the case's position.
inline constexpr std::array<std::size_t, 6> kHashLengths{16, 20, 28, 32, 48, 64};

constexpr std::size_t digestLength(HashType type) {
    return kHashLengths[static_cast<std::size_t>(type)];
}

}  // namespace corvale
