/*
 * Parses and builds the headers of uncompressed 24- and 32-bit Windows bitmaps, and converts
 * single rows between their stored byte order and packed RGB or RGBA. Reading goes in three steps:
 * readBmpHeader validates the headers into a BmpHeader, then checkBmpData confirms the bytes hold
 * every declared row, then convertBmpRow turns each stored row into packed pixels using the
 * header's shifts. Writing goes in two: bmpLayout produces the header bytes and the row stride,
 * and storeBmpRow fills each row in that form, padding included.
 */
#include "System/Graphics/detail/BmpCodec.h"

#include <cstring>
#include <limits>

#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/Bytes.h"

namespace sys::detail {

namespace {

// Low byte first, as every bitmap field is stored.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Any DIB header size outside this list makes looksLikeBmp reject the bytes.
bool knownDibSize(std::uint32_t size) {
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

[[noreturn]] void corrupt(const char* why) {
    throw ImageError(ImageError::corrupt, std::string("The BMP image is damaged: ") + why + ".");
}

// A channel mask we can read byte-wise: eight set bits on a byte boundary.
int maskShift(std::uint32_t mask) {
    // Tries the four byte-aligned positions. For example, 0x0000FF00 gives 8, while 0x0F0F gives
    // -1, which the callers treat as unsupported.
    for (int shift = 0; shift <= 24; shift += 8)
        if (mask == (0xFFu << shift)) return shift;
    return -1;
}

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

}  // namespace

bool looksLikeBmp(const std::uint8_t* bytes, std::size_t count) {
    // Eighteen bytes are the 14-byte file header plus the four-byte DIB size read at offset 14.
    return count >= 18 && bytes[0] == 'B' && bytes[1] == 'M' && knownDibSize(le32(bytes + 14));
}

BmpHeader readBmpHeader(const std::uint8_t* bytes, std::size_t count) {
    if (!looksLikeBmp(bytes, count)) corrupt("no bitmap header");
    const std::uint32_t dibSize = le32(bytes + 14);
    // The whole DIB header must be present before any of its fields are read.
    if (count < 14 + std::size_t{dibSize}) corrupt("the header is cut short");
    const std::uint8_t* dib = bytes + 14;

    BmpHeader header;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t compression = kBiRgb;
    unsigned planes = 0;
    // A 12-byte header holds unsigned 16-bit dimensions and no compression field, so its
    // compression stays kBiRgb.
    if (dibSize == 12) {
        width = le16(dib + 4);
        height = le16(dib + 6);
        planes = le16(dib + 8);
        header.bitsPerPixel = le16(dib + 10);
    } else {
        // Read as signed, because a negative height marks rows stored top row first.
        width = static_cast<std::int32_t>(le32(dib + 4));
        height = static_cast<std::int32_t>(le32(dib + 8));
        planes = le16(dib + 12);
        header.bitsPerPixel = le16(dib + 14);
        compression = le32(dib + 16);
    }
    if (planes != 1) corrupt("the plane count is not 1");
    // Negative width and zero sizes are refused before the height's sign is folded into topDown.
    if (width <= 0 || height == 0) corrupt("the picture has no pixels");
    if (height < 0) {
        header.topDown = true;
        height = -height;
    }
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);

    const bool bitfields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    if (!((header.bitsPerPixel == 24 && compression == kBiRgb) ||
          (header.bitsPerPixel == 32 && (compression == kBiRgb || bitfields))))
        throw ImageError(ImageError::unsupportedFormat,
                         "Only uncompressed 24-bit and 32-bit BMP images can be opened.");

    if (bitfields) {
        // The masks follow a 40-byte header, or sit inside the larger ones.
        std::size_t maskAt = 14 + 40;
        // Three masks follow a 40-byte header, or four when alpha bitfields are declared or the
        // header is 56 bytes or more. For example, 52 = 40 + 12 holds three masks and 56 = 40 + 16
        // holds four.
        int maskCount = compression == kBiAlphaBitfields || dibSize >= 56 ? 4 : 3;
        // With four masks the bytes must reach 54 + 16 = 70.
        if (count < maskAt + 4 * static_cast<std::size_t>(maskCount)) corrupt("the colour masks are missing");
        std::uint32_t masks[4] = {le32(bytes + maskAt), le32(bytes + maskAt + 4),
                                  le32(bytes + maskAt + 8),
                                  maskCount == 4 ? le32(bytes + maskAt + 12) : 0};
        // Red, green and blue must each be one whole byte, so convertBmpRow can extract them with
        // a shift and a truncation.
        for (int c = 0; c < 3; ++c) {
            header.shift[c] = maskShift(masks[c]);
            if (header.shift[c] < 0)
                throw ImageError(ImageError::unsupportedFormat,
                                 "BMP images with unusual colour masks cannot be opened.");
        }
        // A zero alpha mask leaves three bands, and shift[3] keeps its default.
        header.hasAlpha = masks[3] != 0;
        if (header.hasAlpha) {
            header.shift[3] = maskShift(masks[3]);
            if (header.shift[3] < 0)
                throw ImageError(ImageError::unsupportedFormat,
                                 "BMP images with unusual colour masks cannot be opened.");
        }
    }

    header.pixelOffset = le32(bytes + 10);
    // The pixels may not begin inside the file header or the DIB header.
    if (header.pixelOffset < 14 + std::uint64_t{dibSize}) corrupt("the pixel data overlaps the header");
    // Rows are padded to whole four-byte words. For example, width 3 at 24 bits gives (72 + 31) /
    // 32 = 3 words, which is 12 bytes.
    header.stride = ((std::uint64_t{header.width} * static_cast<std::uint64_t>(header.bitsPerPixel) + 31) / 32) * 4;
    return header;
}

// The zero-stride test comes first so that the division is defined. For example, 1000 bytes with
// pixelOffset 54 and stride 12 leave 946 bytes, room for 946 / 12 = 78 rows, so height 79 is
// refused.
void checkBmpData(const BmpHeader& header, std::uint64_t count) {
    // Checked by division: a forged header must not overflow the size computation.
    if (header.pixelOffset > count || header.stride == 0 ||
        header.height > (count - header.pixelOffset) / header.stride)
        corrupt("the pixel data is cut short");
}

void convertBmpRow(const BmpHeader& header, const std::uint8_t* src, std::uint8_t* dst) {
    // A stored 24-bit pixel is blue, green, red, so the bytes are reversed.
    if (header.bitsPerPixel == 24) {
        for (std::uint32_t x = 0; x < header.width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        return;
    }
    // Each 32-bit pixel is read as a little-endian word, and each band is the byte its shift
    // selects. With the default shifts, stored bytes 10, 20, 30, 40 give 0x281E140A, and red at
    // shift 16 is 30.
    const int bands = header.hasAlpha ? 4 : 3;
    for (std::uint32_t x = 0; x < header.width; ++x, src += 4, dst += bands) {
        const std::uint32_t pixel = le32(src);
        for (int c = 0; c < bands; ++c) dst[c] = static_cast<std::uint8_t>(pixel >> header.shift[c]);
    }
}

BmpLayout bmpLayout(std::uint32_t width, std::uint32_t height, int bands) {
    const bool alpha = bands == 4;
    const std::uint32_t dibSize = alpha ? 108 : 40;
    BmpLayout layout;
    // A 24-bit row rounds up to four bytes, so width 5 gives (15 + 3) / 4 * 4 = 16; a 32-bit row
    // needs no padding.
    layout.stride = alpha ? std::uint64_t{width} * 4 : ((std::uint64_t{width} * 3 + 3) / 4) * 4;
    // The headers span 14 + 40 = 54 bytes, or 14 + 108 = 122 with alpha, and the pixels start
    // right after them.
    const std::uint64_t offset = 14 + std::uint64_t{dibSize};
    layout.total = offset + layout.stride * height;
    // The total is computed in 64 bits and must fit the 32-bit size field written below; the
    // dimensions must fit the signed fields.
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff ||
        layout.total > std::numeric_limits<std::uint32_t>::max())
        throw ImageError(ImageError::encodingFailed, "The image is too large for a BMP file.");

    std::vector<std::uint8_t>& out = layout.header;
    out.push_back('B');
    out.push_back('M');
    put32(out, static_cast<std::uint32_t>(layout.total));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(offset));
    put32(out, dibSize);
    put32(out, width);
    put32(out, height);  // bottom-up, as most readers expect
    put16(out, 1);
    put16(out, alpha ? 32 : 24);
    put32(out, alpha ? kBiBitfields : kBiRgb);
    put32(out, static_cast<std::uint32_t>(layout.stride * height));
    put32(out, 2835);  // 72 dpi in pixels per metre
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // The masks match the bytes storeBmpRow writes (blue, green, red, alpha), read as a
    // little-endian word.
    if (alpha) {
        put32(out, 0x00FF0000);
        put32(out, 0x0000FF00);
        put32(out, 0x000000FF);
        put32(out, 0xFF000000);
        put32(out, 0x73524742);  // 'sRGB'
        // 40 + 16 of masks + 4 for the colour space + 48 brings the header to 108 bytes.
        out.insert(out.end(), 36 + 12, 0);  // end points and gamma, unused with sRGB
    }
    return layout;
}

void storeBmpRow(const std::uint8_t* src, std::uint32_t width, int bands, std::uint8_t* dst) {
    const bool alpha = bands == 4;
    // Packed pixels go back in stored order: blue, green, red, then alpha when present.
    for (std::uint32_t x = 0; x < width; ++x, src += bands) {
        *dst++ = src[2];
        *dst++ = src[1];
        *dst++ = src[0];
        if (alpha) *dst++ = src[3];
    }
    // The padding of a 24-bit row up to four bytes.
    if (!alpha)
        for (std::uint64_t used = std::uint64_t{width} * 3; used % 4 != 0; ++used) *dst++ = 0;
}

}  // namespace sys::detail
