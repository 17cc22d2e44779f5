/*
 * Checks SUSignatureVerifier::verify on a 100,000-byte archive against signatures made with two
 * separate test keys, one table row per case. The result names what failed: an unusable public key
 * gives noPublicKey, a missing or wrong-length signature gives noSignature, and a well-formed
 * signature that does not match the bytes and key gives invalidSignature. Whitespace around either
 * text is ignored, and an empty archive can carry a valid signature.
 */
#include "System/Updater/SUSignatureVerifier.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSigningKey.h"

using sys::SUSignatureVerifier;
using Result = SUSignatureVerifier::Result;

namespace {

TEST(SUSignatureVerifier, OnlyTheKeysSignatureOverTheseBytesHolds) {
    const corvale::test::TestSigningKey key, otherKey;
    const std::string archive(100000, 'a');
    std::string altered = archive;
    // A single byte changed in the middle must be enough to break the signature.
    altered[50000] = 'b';
    const std::string signature = key.sign(archive);

    struct Case {
        const char* label;
        std::string bytes, signature, publicKey;
        Result expected;
    };
    const Case cases[] = {
        {"signed by the key", archive, signature, key.publicKeyBase64(), Result::valid},
        {"blanks around the texts", archive, " " + signature + "\n", "\t" + key.publicKeyBase64() + " ", Result::valid},
        {"an empty archive, signed", "", key.sign(""), key.publicKeyBase64(), Result::valid},
        {"one byte changed", altered, signature, key.publicKeyBase64(), Result::invalidSignature},
        {"cut short", archive.substr(1), signature, key.publicKeyBase64(), Result::invalidSignature},
        {"signed by another key", archive, otherKey.sign(archive), key.publicKeyBase64(), Result::invalidSignature},
        {"checked with another key", archive, signature, otherKey.publicKeyBase64(), Result::invalidSignature},
        {"no key", archive, signature, "", Result::noPublicKey},
        {"a key that is no base64", archive, signature, "not*base64", Result::noPublicKey},
        {"a key of the wrong length", archive, signature, "AAAA", Result::noPublicKey},
        {"no signature", archive, "", key.publicKeyBase64(), Result::noSignature},
        {"a signature of the wrong length", archive, signature.substr(0, 44), key.publicKeyBase64(),
         Result::noSignature},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SUSignatureVerifier::verify(c.bytes.data(), c.bytes.size(), c.signature, c.publicKey), c.expected)
            << c.label;
    }
}

}  // namespace
