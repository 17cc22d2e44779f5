/*
 * Decodes UTF-8, or UTF-16 or UTF-32 of either byte order, into checked UTF-8. decodeText drops
 * the byte-order mark of the chosen encoding and passes the rest to a per-encoding decoder, which
 * re-encodes each scalar through appendUTF8. stringWithContentsOfURL picks the encoding from a
 * leading mark, defaulting to UTF-8, and throws when the bytes do not decode.
 */
#include "System/Foundation/StringEncoding.h"

#include "System/Foundation/Error.h"
#include "System/Foundation/StringUnicode.h"

#include <cstdint>

namespace sys {

namespace {

constexpr long kUnknownStringEncodingError = 264;  // NSFileReadUnknownStringEncodingError

std::optional<std::string> decodeUTF16(const std::uint8_t* p, std::size_t n, bool big) {
    // An odd byte count cannot hold whole code units.
    if (n % 2) return std::nullopt;
    auto unit = [&](std::size_t i) {
        // Assembles the 16-bit unit at byte i in the requested byte order.
        return big ? std::uint32_t(p[i]) << 8 | p[i + 1] : std::uint32_t(p[i + 1]) << 8 | p[i];
    };
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; i += 2) {
        std::uint32_t u = unit(i);
        // A high surrogate must be followed by a low one. The pair D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = U+1F600. A lone low surrogate is refused later by appendUTF8.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 >= n) return std::nullopt;
            std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (!appendUTF8(out, u)) return std::nullopt;
    }
    return out;
}

std::optional<std::string> decodeUTF32(const std::uint8_t* p, std::size_t n, bool big) {
    if (n % 4) return std::nullopt;
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; i += 4) {
        std::uint32_t u = 0;
        // For little endian the last byte is taken first as the most significant, so 41 00 00 00
        // reads as U+0041.
        for (int k = 0; k < 4; ++k) u = u << 8 | p[i + (big ? k : 3 - k)];
        if (!appendUTF8(out, u)) return std::nullopt;
    }
    return out;
}

bool startsWith(const Data& d, std::initializer_list<std::uint8_t> bom) {
    // Data shorter than the mark never matches.
    if (d.count() < bom.size()) return false;
    std::size_t i = 0;
    for (auto b : bom)
        if (d.bytes()[i++] != b) return false;
    return true;
}

std::size_t bomLength(const Data& d, StringEncoding encoding) {
    switch (encoding) {
        case StringEncoding::utf8: return startsWith(d, {0xEF, 0xBB, 0xBF}) ? 3 : 0;
        case StringEncoding::utf16LittleEndian: return startsWith(d, {0xFF, 0xFE}) ? 2 : 0;
        case StringEncoding::utf16BigEndian: return startsWith(d, {0xFE, 0xFF}) ? 2 : 0;
        case StringEncoding::utf32LittleEndian: return startsWith(d, {0xFF, 0xFE, 0, 0}) ? 4 : 0;
        case StringEncoding::utf32BigEndian: return startsWith(d, {0, 0, 0xFE, 0xFF}) ? 4 : 0;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

}  // namespace

bool appendUTF8(std::string& out, std::uint32_t cp) {
    // Each length band fixes the lead byte's marker bits and how many 6-bit continuation bytes
    // follow: U+00E9 becomes 0xC3 0xA9.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
}

std::optional<std::string> decodeText(const Data& bytes, StringEncoding encoding) {
    // The skip never exceeds the byte count, because a mark is only found when that many bytes are
    // present.
    std::size_t skip = bomLength(bytes, encoding);
    const std::uint8_t* p = bytes.bytes() + skip;
    std::size_t n = bytes.count() - skip;
    switch (encoding) {
        case StringEncoding::utf8:
        {
            std::string text(reinterpret_cast<const char*>(p), n);
            if (!isValidUTF8(text)) return std::nullopt;
            return text;
        }
        case StringEncoding::utf16LittleEndian: return decodeUTF16(p, n, false);
        case StringEncoding::utf16BigEndian: return decodeUTF16(p, n, true);
        case StringEncoding::utf32LittleEndian: return decodeUTF32(p, n, false);
        case StringEncoding::utf32BigEndian: return decodeUTF32(p, n, true);
    }
    return std::nullopt;
}

std::string stringWithContentsOfURL(const URL& url, StringEncoding* usedEncoding) {
    Data bytes = Data::contentsOf(url);
    // UTF-32 LE first: its mark begins with UTF-16 LE's.
    StringEncoding encoding = StringEncoding::utf8;
    for (auto candidate : {StringEncoding::utf32LittleEndian, StringEncoding::utf32BigEndian,
                           StringEncoding::utf16LittleEndian, StringEncoding::utf16BigEndian}) {
        if (bomLength(bytes, candidate)) {
            encoding = candidate;
            break;
        }
    }
    auto text = decodeText(bytes, encoding);
    // A failed decode under a detected mark is not retried in another encoding.
    if (!text)
        throw Error(NSCocoaErrorDomain, kUnknownStringEncodingError,
                    {{NSLocalizedDescriptionKey,
                      "The file \u201c" + url.lastPathComponent() +
                          "\u201d couldn\u2019t be opened because the text encoding of its "
                          "contents can\u2019t be determined."},
                     {NSFilePathErrorKey, url.path()}});
    // Set only when decoding succeeded.
    if (usedEncoding) *usedEncoding = encoding;
    return *text;
}

}  // namespace sys
