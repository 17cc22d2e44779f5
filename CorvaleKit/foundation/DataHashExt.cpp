#include "CorvaleKit/foundation/DataHashExt.h"

#include <array>
#include <cstdint>

#include "CorvaleKit/foundation/AppError.h"
#include "CorvaleKit/foundation/Digest.h"

namespace corvale {

namespace {

// SEQUENCE (290) { SEQUENCE (13) { OID 1.2.840.113549.1.1.1, NULL }, BIT STRING (271), 0 unused bits
constexpr std::array<std::uint8_t, 24> kRSA2048Asn1Header{
    0x30, 0x82, 0x01, 0x22, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
    0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00, 0x03, 0x82, 0x01, 0x0f, 0x00};

}  // namespace

std::optional<std::string> hashed(const sys::Data& data, HashType type, HashOutputType output) {
    return Digest::hashed(data.bytes(), data.count(), type, output);
}

std::optional<std::string> hashWithRSA2048Asn1Header(const sys::Data& data, HashType type,
                                                     HashOutputType output) {
    try {
        // Streamed as header then body: the same digest as of the joined buffer, without the copy.
        Digest digest(type);
        digest.update(kRSA2048Asn1Header.data(), kRSA2048Asn1Header.size());
        digest.update(data.bytes(), data.count());
        return Digest::encode(digest.finish(), output);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

}  // namespace corvale
