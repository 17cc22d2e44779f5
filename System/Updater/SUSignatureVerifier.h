#pragma once

#include <cstddef>
#include <string_view>

namespace sys {

// Checks an archive's EdDSA signature: Ed25519 (OpenSSL) over the archive's bytes, with the
// 32-byte public key of the bundle's "SUPublicEDKey" and the item's 64-byte signature, both
// in base64.
class SUSignatureVerifier {
public:
    enum class Result {
        valid,
        noPublicKey,       // the key is missing, or not 32 bytes of base64
        noSignature,       // the signature is missing, or not 64 bytes of base64
        invalidSignature,  // well formed, but not made by the key over these bytes
    };

    static Result verify(const void* bytes, std::size_t count, std::string_view signatureBase64,
                         std::string_view publicKeyBase64);
};

}  // namespace sys
