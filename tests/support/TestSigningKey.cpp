/*
 * Holds an Ed25519 key pair made with OpenSSL and hands a test its public key and signatures as
 * Base64 text. Key frees the EVP_PKEY together with the owning object. sign uses one-shot
 * EVP_DigestSign, because Ed25519 signs the whole message with no separate digest.
 */
#include "tests/support/TestSigningKey.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <vector>

#include "System/Foundation/Base64.h"

namespace corvale::test {

struct TestSigningKey::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

TestSigningKey::TestSigningKey() : key_(std::make_unique<Key>()) {
    key_->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key_->pkey) throw std::runtime_error("test signing key: no key");
}

TestSigningKey::~TestSigningKey() = default;

std::string TestSigningKey::publicKeyBase64() const {
    unsigned char raw[32];
    // An Ed25519 public key is 32 bytes; length goes in as the buffer size and comes back as the
    // count written.
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key_->pkey, raw, &length) != 1)
        throw std::runtime_error("test signing key: no public key");
    return sys::base64EncodedString(raw, length);
}

std::string TestSigningKey::sign(std::string_view bytes) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    // The null digest arguments are what Ed25519 needs. A signature is 64 bytes, so the buffer
    // always fits.
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_->pkey) != 1 ||
        EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size()) != 1)
        throw std::runtime_error("test signing key: cannot sign");
    return sys::base64EncodedString(signature, length);
}

}  // namespace corvale::test
