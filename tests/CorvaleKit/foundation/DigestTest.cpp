/*
 * Checks the kit's digests against published vectors for MD5, SHA-1 and the SHA-2 family, for text
 * and for byte buffers, in hex and in base64. It checks encoded lengths against digestLength. Text
 * that is not valid UTF-8 must have no digest, while the same bytes in a buffer still do. A Digest
 * fed in 7-byte pieces must end with the same result as one call. The RSA-2048 header variant must
 * equal a plain digest of a full SubjectPublicKeyInfo fixture.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorvaleKit/foundation/DataHashExt.h"
#include "CorvaleKit/foundation/Digest.h"
#include "CorvaleKit/foundation/StringHashExt.h"
#include "System/Foundation/URL.h"
#include "tests/support/TempHome.h"

using corvale::Digest;
using corvale::HashOutputType;
using corvale::HashType;

namespace {

// Every hash type; the length, streaming and RSA tests walk all of them.
constexpr HashType kAllTypes[] = {HashType::md5,    HashType::sha1,   HashType::sha224,
                                  HashType::sha256, HashType::sha384, HashType::sha512};

// One published example: the input, its hex digest and, when given, its base64 form.
struct Vector {
    HashType type;
    std::string input;
    const char* hex;
    const char* base64;  // nullptr where only the hex form is published
};

// Concatenates `times` copies of piece; the long inputs below are built this way rather than
// spelled out.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// 56 and 112 bytes, the lengths at which padding and the length field spill into a second block
// for 64-byte and 128-byte block hashes (56 + 9 > 64, 112 + 17 > 128).
const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string k896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
    "mnopqrstnopqrstu";

// RFC 1321 appendix A.5, RFC 3174 section 7.3, and the FIPS 180-4 examples.
const std::vector<Vector>& vectors() {
    // Built once on the first call and shared by later calls, so the million-byte input is made
    // only once.
    static const std::vector<Vector> v = {
        {HashType::md5, "", "d41d8cd98f00b204e9800998ecf8427e", "1B2M2Y8AsgTpgAmY7PhCfg=="},
        {HashType::md5, "a", "0cc175b9c0f1b6a831c399e269772661", nullptr},
        {HashType::md5, "abc", "900150983cd24fb0d6963f7d28e17f72", "kAFQmDzST7DWlj99KOF/cg=="},
        {HashType::md5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0", nullptr},
        {HashType::md5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", nullptr},
        {HashType::md5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f", nullptr},
        {HashType::md5, repeated("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a", nullptr},
        {HashType::sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "2jmj7l5rSw0yVb/vlWAYkK/YBwk="},
        {HashType::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "qZk+NkcGgWq6PiVxeFDCbJzQ2J0="},
        {HashType::sha1, k448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1", nullptr},
        {HashType::sha1, std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         nullptr},
        {HashType::sha1, repeated("0123456701234567012345670123456701234567012345670123456701234567", 10),
         "dea356a2cddd90c7a7ecedc5ebb563934f460452", nullptr},
        {HashType::sha224, "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
         "0UoCjCo6K8lHYQK7KII0xBWisB+CjqYqxbPkLw=="},
        {HashType::sha224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
         "Iwl9IjQF2CKGQqR3vaJVsyqtvOS9oLP342ydpw=="},
        {HashType::sha224, k448, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525", nullptr},
        {HashType::sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
        {HashType::sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
        {HashType::sha256, k448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         nullptr},
        {HashType::sha384, "",
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
         "OLBgp1GsljhM2TJ+sbHjaiH9txEUvgdDTAzHv2P24donTt6/529l+9Ua0vFImLlb"},
        {HashType::sha384, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
         "ywB1P0WjXou1oD1pmsZQBycsMqsO3tFjGotgWkP/W+2AhgcroefMI1i67KE0yCWn"},
        {HashType::sha512, "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
         "63b931bd47417a81a538327af927da3e",
         "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg=="},
        {HashType::sha512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
         "454d4423643ce80e2a9ac94fa54ca49f",
         "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw=="},
        {HashType::sha512, k896,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433a"
         "c7d329eeb6dd26545e96e55b874be909",
         nullptr},
    };
    return v;
}

TEST(Digests, PublishedVectorsHoldForTextAndBytes) {
    for (const auto& v : vectors()) {
        // Labels any failure with the expected hex and the input size, since some inputs are too
        // long to print.
        SCOPED_TRACE(std::string(v.hex) + " of " + std::to_string(v.input.size()) + " bytes");
        const sys::Data bytes = sys::Data::fromString(v.input);
        // hashed returns an optional; comparing it with a C string passes only when a value is
        // present and equal.
        EXPECT_EQ(corvale::hashed(v.input, v.type, HashOutputType::hex), v.hex);
        EXPECT_EQ(corvale::hashed(bytes, v.type, HashOutputType::hex), v.hex);
        // Base64 is checked only for the vectors that carry it.
        if (v.base64 != nullptr) {
            EXPECT_EQ(corvale::hashed(v.input, v.type, HashOutputType::base64), v.base64);
            EXPECT_EQ(corvale::hashed(bytes, v.type, HashOutputType::base64), v.base64);
        }
    }
}

TEST(Digests, EncodedLengthsFollowTheAlgorithm) {
    // Multi-byte letters and a four-byte UTF-8 sequence make valid, non-ASCII text that text
    // hashing must accept.
    const std::string input = "Grüße aus Köln \xF0\x9F\x93\xB7";
    for (HashType type : kAllTypes) {
        const std::size_t length = corvale::digestLength(type);
        const auto hex = corvale::hashed(input, type, HashOutputType::hex);
        const auto base64 = corvale::hashed(input, type, HashOutputType::base64);
        ASSERT_TRUE(hex && base64);
        // Hex gives two characters per byte: a 32-byte SHA-256 digest gives 64 characters.
        EXPECT_EQ(hex->size(), 2 * length);
        for (char c : *hex) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'));
        // Padded base64 gives four characters per started group of three bytes: for SHA-1's 20
        // bytes, 4 × ((20 + 2) / 3) = 28.
        EXPECT_EQ(base64->size(), 4 * ((length + 2) / 3));
        // No line breaks are inserted, even for the longest, 88-character form.
        EXPECT_EQ(base64->find('\n'), std::string::npos);
        EXPECT_EQ(corvale::hashed(sys::Data::fromString(input), type, HashOutputType::base64), base64);
    }
    const auto sha512 = corvale::hashed("x", HashType::sha512, HashOutputType::base64);
    // 64 bytes gives 4 × 22 = 88 characters, and 64 = 3 × 21 + 1 leaves one byte in the last
    // group, hence two padding signs.
    EXPECT_EQ(sha512->size(), 88u);
    EXPECT_TRUE(sha512->ends_with("=="));
}

TEST(Digests, TextThatIsNotUTF8HasNoDigest) {
    // A lead byte followed by a byte that cannot continue it, and a byte that never occurs in
    // UTF-8, each make the text invalid, so no digest is returned.
    EXPECT_FALSE(corvale::hashed(std::string_view("\xC3\x28", 2), HashType::md5, HashOutputType::hex));
    EXPECT_FALSE(corvale::hashed(std::string_view("ab\xFF", 3), HashType::sha256, HashOutputType::hex));
    // The same bytes as a buffer are just bytes.
    EXPECT_TRUE(corvale::hashed(sys::Data("ab\xFF", 3), HashType::sha256, HashOutputType::hex));
}

TEST(Digests, StreamingInPiecesEqualsOneRun) {
    const std::string input = repeated("The quick brown fox jumps over the lazy dog. ", 300);
    for (HashType type : kAllTypes) {
        Digest digest(type);
        // A step of 7 divides neither the input's 13500 bytes nor any block size, so the pieces
        // straddle block edges and the last piece is shorter.
        for (std::size_t i = 0; i < input.size(); i += 7) {
            // min keeps the last piece inside the string.
            digest.update(input.data() + i, std::min<std::size_t>(7, input.size() - i));
        }
        // finish yields the raw digest bytes, and encode turns them into the same hex text that
        // hashed gives.
        EXPECT_EQ(Digest::encode(digest.finish(), HashOutputType::hex),
                  corvale::hashed(input, type, HashOutputType::hex));
    }
}

TEST(Digests, RSAHeaderVariantDigestsTheWholePublicKeyStructure) {
    // Digest of the 24 header bytes alone.
    EXPECT_EQ(corvale::hashWithRSA2048Asn1Header(sys::Data(), HashType::sha256, HashOutputType::hex),
              "1bdfab9a657d2ef25ff540bef938b0fb78808ee5f95b611df832f4f589d570b8");
    EXPECT_EQ(corvale::hashWithRSA2048Asn1Header(sys::Data(), HashType::md5, HashOutputType::base64),
              "TYqNDm7eo0G2oKSYMQoCYg==");

    // A real key: header + RSAPublicKey is the SubjectPublicKeyInfo that OpenSSL wrote.
    const auto fixture = [](const char* name) {
        return sys::Data::contentsOf(
            sys::URL::fileURLWithPath(corvale::test::fixture(std::string("digest/") + name).string()));
    };
    // The key holds 270 bytes, and with the 24-byte header it makes the 294-byte structure: 270 +
    // 24 = 294, as the two size checks confirm.
    const sys::Data key = fixture("rsa2048-public-key.der");
    const sys::Data spki = fixture("rsa2048-subject-public-key-info.der");
    ASSERT_EQ(key.count(), 270u);
    ASSERT_EQ(spki.count(), 294u);
    // For every type, the header variant over the bare key must equal a plain digest of the stored
    // full structure.
    for (HashType type : kAllTypes) {
        EXPECT_EQ(corvale::hashWithRSA2048Asn1Header(key, type, HashOutputType::base64),
                  corvale::hashed(spki, type, HashOutputType::base64));
    }
}

}  // namespace
