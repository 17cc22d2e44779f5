/*
 * Encodes and decodes standard base64 through the block functions of the library returned by
 * libCrypto(), working in slices so each length fits in an int. Encoding can then break its output
 * into lines of a fixed length. Decoding checks the length, alphabet and padding itself before
 * calling the decoder, then trims the zero bytes the decoder writes for padding.
 */
#include "System/Foundation/Base64.h"

#include <algorithm>
#include <vector>

#include "System/Foundation/LibCrypto.h"

namespace sys {

namespace {

bool inAlphabet(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// OpenSSL's block functions take int lengths, so long inputs go through in slices that keep
// the 3-byte / 4-character groups whole.
constexpr std::size_t kEncodeSlice = 3 * 16384;
// Both slice sizes are multiples of a whole group, so only the final slice can end in a partial
// group or padding.
constexpr std::size_t kDecodeSlice = 4 * 16384;

}  // namespace

std::string base64EncodedString(const void* bytes, std::size_t count,
                                const Base64EncodingOptions& options) {
    const auto* in = static_cast<const unsigned char*>(bytes);
    // Example: 5 bytes need (5 + 2) / 3 * 4 = 8 characters plus the terminator, so 9 are reserved.
    // For an empty input the loop never runs and the result is resized to "".
    std::string encoded((count + 2) / 3 * 4 + 1, '\0');  // room for the terminator OpenSSL writes
    std::size_t written = 0;
    for (std::size_t done = 0; done < count;) {
        std::size_t slice = std::min(kEncodeSlice, count - done);
        written += static_cast<std::size_t>(
            libCrypto().EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()) + written, in + done,
                            static_cast<int>(slice)));
        done += slice;
    }
    encoded.resize(written);
    // Text no longer than one line is returned unbroken, so no line end is ever added after the
    // last line.
    if (options.lineLength == 0 || encoded.size() <= options.lineLength) return encoded;

    std::string lineEnd;
    if (options.endLineWithCarriageReturn) lineEnd += '\r';
    if (options.endLineWithLineFeed) lineEnd += '\n';
    if (lineEnd.empty()) lineEnd = "\r\n";
    std::string lines;
    lines.reserve(encoded.size() + encoded.size() / options.lineLength * lineEnd.size());
    // Example: ten characters at a line length of 4 with the default CR LF give
    // "abcd\r\nefgh\r\nij".
    for (std::size_t i = 0; i < encoded.size(); i += options.lineLength) {
        if (i) lines += lineEnd;
        lines.append(encoded, i, options.lineLength);
    }
    return lines;
}

std::optional<Data> base64Decoded(std::string_view text, Base64DecodingOptions options) {
    std::string filtered;
    if (options == Base64DecodingOptions::ignoreUnknownCharacters) {
        filtered.reserve(text.size());
        for (unsigned char c : text)
            if (inAlphabet(c) || c == '=') filtered += static_cast<char>(c);
        text = filtered;
    }
    // After filtering, a length that is not a multiple of four fails before anything is decoded;
    // an empty text passes and decodes to no bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!inAlphabet(static_cast<unsigned char>(text[i]))) return std::nullopt;

    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    std::size_t written = 0;
    for (std::size_t done = 0; done < text.size();) {
        std::size_t slice = std::min(kDecodeSlice, text.size() - done);
        int n = libCrypto().EVP_DecodeBlock(bytes.data() + written,
                                reinterpret_cast<const unsigned char*>(text.data()) + done,
                                static_cast<int>(slice));
        if (n < 0) return std::nullopt;
        written += static_cast<std::size_t>(n);
        done += slice;
    }
    // Each "=" stands for one byte the block decoder wrote as zero.
    bytes.resize(written - padding);
    return Data(std::move(bytes));
}

}  // namespace sys
