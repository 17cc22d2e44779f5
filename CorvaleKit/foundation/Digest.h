#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaleKit/foundation/HashOutputType.h"
#include "CorvaleKit/foundation/HashType.h"

namespace corvale {

// A streaming message digest: feed any number of byte runs of any size, then take the
// digest once. Lengths are size_t throughout, so there is no 4 GiB ceiling.
class Digest {
public:
    // Throws AppError when the crypto library cannot start the algorithm (for instance
    // MD5 in a FIPS-only configuration).
    explicit Digest(HashType type);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void update(const void* bytes, std::size_t count);
    // The digest of everything fed so far; the object is spent afterwards.
    std::vector<std::uint8_t> finish();

    // `bytes` (one run) digested and encoded; nullopt when the crypto library fails.
    static std::optional<std::string> hashed(const void* bytes, std::size_t count, HashType type,
                                             HashOutputType output);
    static std::string encode(const std::vector<std::uint8_t>& digest, HashOutputType output) {
        return encode(digest.data(), digest.size(), output);
    }
    static std::string encode(const std::uint8_t* digest, std::size_t length, HashOutputType output);

private:
    struct Context;
    std::unique_ptr<Context> context_;
    HashType type_;
};

}  // namespace corvale
