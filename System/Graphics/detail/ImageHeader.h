#pragma once

#include <cstdint>

namespace sys::detail {

// What a header tells before any pixel is decoded.
struct ImageHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int orientation = 1;      // EXIF, 1 to 8
    bool hasAlpha = false;
    int bands = 3;            // samples per pixel as decoded
    int bytesPerSample = 1;   // 1, or 2 for 16-bit pictures
    bool interlaced = false;  // progressive or interlaced: the decoder holds the whole picture
};

}  // namespace sys::detail
