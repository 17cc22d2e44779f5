#pragma once

#include <cstdint>

namespace vips {
class VImage;
}

namespace sys::detail {

// Reads one encoded picture. Made by its format's row over bytes that outlive it; safe to
// use from several threads at once.
class ImageDecoder {
public:
    // What the header tells before any pixel is decoded.
    struct Header {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        int orientation = 1;  // EXIF, 1 to 8
        bool hasAlpha = false;
    };

    virtual ~ImageDecoder() = default;

    // Reads the header only. Throws ImageError (corrupt, or unsupportedFormat for a variant
    // of the format we do not read).
    virtual Header readHeader() const = 0;

    // A fresh picture over the bytes: sequential ones stream, random ones hold the picture.
    // Pixels are decoded as they are pulled; damage shows then, as vips::VError or ImageError.
    virtual vips::VImage load(bool sequential) const = 0;
};

}  // namespace sys::detail
