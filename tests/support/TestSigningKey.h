#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace corvale::test {

// An Ed25519 key pair made with OpenSSL for one test, to sign update archives as their
// publisher would.
class TestSigningKey {
public:
    TestSigningKey();
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    // The 32-byte public key, base64, as Info.plist's "SUPublicEDKey" holds it.
    std::string publicKeyBase64() const;
    // The 64-byte signature of the bytes, base64, as an enclosure's edSignature holds it.
    std::string sign(std::string_view bytes) const;

    struct Key;

private:
    std::unique_ptr<Key> key_;
};

}  // namespace corvale::test
