#pragma once

#include <optional>
#include <string>

#include "CorvaleKit/foundation/HashOutputType.h"
#include "CorvaleKit/foundation/HashType.h"
#include "System/Foundation/Data.h"

namespace corvale {

// The digest of the bytes as text. nullopt only when the crypto library itself fails.
std::optional<std::string> hashed(const sys::Data& data, HashType type, HashOutputType output);

// The digest of the 24-byte DER header of a 2048-bit RSA SubjectPublicKeyInfo followed by
// the bytes: for an RSAPublicKey encoding, the digest of the whole public-key structure
// (the form certificate pinning uses).
std::optional<std::string> hashWithRSA2048Asn1Header(const sys::Data& data, HashType type,
                                                     HashOutputType output);

}  // namespace corvale
