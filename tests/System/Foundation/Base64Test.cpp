/*
 * Checks base64 encoding against standard vectors and arbitrary bytes, and checks that the strict
 * decoder rejects anything outside the padded standard alphabet. It also covers the option that
 * skips unknown characters, line wrapping with CRLF or LF, and round trips of long random inputs.
 * Decoding returns an optional whose string() or vector() gives the bytes.
 */
#include "System/Foundation/Base64.h"

#include <random>

#include <gtest/gtest.h>

namespace {

using sys::Base64DecodingOptions;

TEST(Base64, ReferenceVectors) {
    // RFC 4648, section 10.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(sys::base64EncodedString(plain.data(), plain.size()), encoded);
        auto decoded = sys::base64Decoded(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(decoded->string(), plain);
    }
    // The bytes 0xFF and 0xFE encode to '/' and '+', reaching the top of the alphabet with input
    // that is not text.
    const std::string binary("\0\xFF\xFE\x01", 4);
    EXPECT_EQ(sys::base64EncodedString(binary.data(), binary.size()), "AP/+AQ==");
}

TEST(Base64, StrictDecodingRejectsWhatIsNotBase64) {
    // Strict mode rejects missing or excess padding, any whitespace, data after padding, '='
    // inside a group, the URL-safe '-' and '_', and non-ASCII bytes.
    for (std::string bad : {"Zg", "Zg=", "Zm9v\nYmFy", "Zm9v YmFy", "Zm9v\r\n", "Z===", "====",
                            "Zg==Zg==", "Zm=v", "Zm9-", "Zm9_", "Zm9v\xC3\xA9=="}) {
        EXPECT_FALSE(sys::base64Decoded(bad)) << bad;
    }
}

TEST(Base64, IgnoringUnknownCharactersSkipsLineBreaksAndNoise) {
    auto decoded = sys::base64Decoded("Zm9v\r\nYm Fy!", Base64DecodingOptions::ignoreUnknownCharacters);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->string(), "foobar");
    // Skipping the newline leaves five symbols, one more than a full group of four, which cannot
    // be decoded.
    EXPECT_FALSE(sys::base64Decoded("Zm9vY\n", Base64DecodingOptions::ignoreUnknownCharacters));
}

TEST(Base64, LineBreaks) {
    const std::string input(100, 'x');
    const std::string flat = sys::base64EncodedString(input.data(), input.size());
    // 100 bytes make 34 groups of four symbols, 136 characters, so 64-wide lines split as 64, 64
    // and 8.
    ASSERT_EQ(flat.size(), 136u);

    sys::Base64EncodingOptions lines64;
    lines64.lineLength = 64;
    EXPECT_EQ(sys::base64EncodedString(input.data(), input.size(), lines64),
              flat.substr(0, 64) + "\r\n" + flat.substr(64, 64) + "\r\n" + flat.substr(128));

    sys::Base64EncodingOptions lf76;
    lf76.lineLength = 76;
    lf76.endLineWithLineFeed = true;
    // With LF endings at width 76 the text splits as 76 and 60, and no break follows the last
    // line.
    EXPECT_EQ(sys::base64EncodedString(input.data(), input.size(), lf76),
              flat.substr(0, 76) + "\n" + flat.substr(76));

    // A text that fits on one line gets no break.
    EXPECT_EQ(sys::base64EncodedString("abc", 3, lines64), "YWJj");
}

TEST(Base64, LongInputsRoundTripAcrossInternalSlices) {
    std::mt19937 random(7);
    // Sizes sit one below, at and one above 49152, a multiple of 3, plus one far larger; each must
    // give four characters per started group of three bytes and decode back exactly. The fixed
    // seed repeats the same bytes on every run.
    for (std::size_t size : {49151u, 49152u, 49153u, 200001u}) {
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        const std::string encoded = sys::base64EncodedString(bytes.data(), bytes.size());
        EXPECT_EQ(encoded.size(), (size + 2) / 3 * 4);
        auto decoded = sys::base64Decoded(encoded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->vector(), bytes) << size;
    }
}

}  // namespace
