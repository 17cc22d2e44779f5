/*
 * Checks an Ed25519 signature over a block of bytes against a base64 public key, using libcrypto
 * through LibCrypto. The key and the signature are trimmed, decoded and length-checked first, so a
 * malformed one is reported as missing before any cryptography runs. The raw key is then turned
 * into an EVP_PKEY, and the whole message is checked in a single EVP_DigestVerify call.
 */
#include "System/Updater/SUSignatureVerifier.h"

#include <memory>

#include "System/Foundation/Base64.h"
#include "System/Foundation/CharacterSet.h"
#include "System/Foundation/LibCrypto.h"
#include "System/Foundation/StringUnicode.h"

namespace sys {

namespace {

// Raw Ed25519 sizes; a decoded key or signature of any other length counts as absent.
constexpr std::size_t publicKeyLength = 32;
constexpr std::size_t signatureLength = 64;

// Surrounding whitespace and newlines are dropped, so a value with a trailing line break still
// decodes.
std::string_view trimmed(std::string_view text) {
    return trimmingCharacters(text, CharacterSet::whitespacesAndNewlines());
}

}  // namespace

SUSignatureVerifier::Result SUSignatureVerifier::verify(const void* bytes, std::size_t count,
                                                        std::string_view signatureBase64,
                                                        std::string_view publicKeyBase64) {
    const auto key = base64Decoded(trimmed(publicKeyBase64));
    // The key is checked first, so when both inputs are bad the result is noPublicKey.
    if (!key || key->count() != publicKeyLength) return Result::noPublicKey;
    const auto signature = base64Decoded(trimmed(signatureBase64));
    if (!signature || signature->count() != signatureLength) return Result::noSignature;

    // The unique_ptr deleters free the key and the context on every return path.
    std::unique_ptr<EVP_PKEY, decltype(LibCrypto::EVP_PKEY_free)> publicKey(
        libCrypto().EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->bytes(), key->count()), libCrypto().EVP_PKEY_free);
    if (!publicKey) return Result::noPublicKey;
    std::unique_ptr<EVP_MD_CTX, decltype(LibCrypto::EVP_MD_CTX_free)> context(libCrypto().EVP_MD_CTX_new(), libCrypto().EVP_MD_CTX_free);
    // Ed25519 signs the message itself, in one pass: no digest is named.
    const bool ok = context && libCrypto().EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) == 1 &&
                    libCrypto().EVP_DigestVerify(context.get(), signature->bytes(), signature->count(),
                                     static_cast<const unsigned char*>(bytes), count) == 1;
    // A failed context creation, initialisation or verification all come out as invalidSignature.
    return ok ? Result::valid : Result::invalidSignature;
}

}  // namespace sys
