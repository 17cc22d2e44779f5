#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Throws ImageError::corrupt unless `count` bytes hold every row the header declares. Every
// byte pattern of an uncompressed bitmap is a picture, so nothing else can be damaged.
void checkBmpData(const BmpHeader& header, std::uint64_t count);

// Turns one stored row into packed RGB (or RGBA when header.hasAlpha).
void convertBmpRow(const BmpHeader& header, const std::uint8_t* stored, std::uint8_t* packed);

// The layout of a bitmap we write from packed RGB (bands 3) or RGBA (bands 4) rows: 24-bit,
// or 32-bit with an alpha mask, bottom row first as most readers expect. Throws
// ImageError::encodingFailed when the file would pass 4 GiB.
struct BmpLayout {
    std::vector<std::uint8_t> header;  // file and bitmap headers, the pixels follow
    std::uint64_t stride = 0;          // bytes per stored row, padding included
    std::uint64_t total = 0;           // bytes of the whole file
};
BmpLayout bmpLayout(std::uint32_t width, std::uint32_t height, int bands);
// Stores one packed row in the layout's form (BGR or BGRA, padded to `stride`).
void storeBmpRow(const std::uint8_t* packed, std::uint32_t width, int bands, std::uint8_t* stored);

}  // namespace sys::detail
