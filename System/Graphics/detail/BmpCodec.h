#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "System/Foundation/Data.h"

namespace sys::detail {

// Windows bitmaps, read and written without libvips (which reads them only through a
// general-purpose converter we keep blocked). Uncompressed 24- and 32-bit pictures only.

// A cheap signature test: "BM" and a known DIB header size.
bool looksLikeBmp(const std::uint8_t* bytes, std::size_t count);

struct BmpHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    bool hasAlpha = false;
    // Bit shift of red, green, blue and alpha within a 32-bit pixel.
    int shift[4] = {16, 8, 0, 24};
    std::uint64_t pixelOffset = 0;
    std::uint64_t stride = 0;
};

// Reads the headers; throws ImageError (corrupt, or unsupportedFormat for compressed and
// palette pictures).
BmpHeader readBmpHeader(const std::uint8_t* bytes, std::size_t count);

// Decodes to packed RGB (or RGBA when header.hasAlpha) rows, top row first. Throws
// ImageError::corrupt when the pixel data is cut short.
std::vector<std::uint8_t> decodeBmp(const std::uint8_t* bytes, std::size_t count,
                                    const BmpHeader& header);

// Encodes packed RGB (bands 3) or RGBA (bands 4) rows, top row first: 24-bit, or 32-bit with
// an alpha mask. Throws ImageError::encodingFailed when the result would pass 4 GiB.
Data encodeBmp(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, int bands);

}  // namespace sys::detail
