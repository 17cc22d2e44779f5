#pragma once

#include <cstddef>
#include <cstdint>

namespace sys {

// Bounds an image must fit before any pixel is decoded, so a small file that declares a
// huge picture (a decompression bomb) is refused from its header alone.
struct ImageLimits {
    std::uint32_t maxWidth = 65535;
    std::uint32_t maxHeight = 65535;
    std::uint64_t maxPixels = 200'000'000;
    // Encoded files larger than this are not read at all.
    std::size_t maxEncodedBytes = std::size_t{512} << 20;
    // The memory one image's decode may take for the pixels its decoder must hold at once
    // (formats that cannot be streamed, interlaced files, pictures turned a quarter). A
    // picture past it is refused before anything is allocated; one that streams is decoded
    // strip by strip, whatever its size.
    std::uint64_t decodeBudget = std::uint64_t{512} << 20;

    bool admits(std::uint64_t width, std::uint64_t height) const {
        return width > 0 && height > 0 && width <= maxWidth && height <= maxHeight &&
               width * height <= maxPixels;
    }

    // The process-wide setting every image load uses unless given its own limits.
    static ImageLimits current();
    static void setCurrent(const ImageLimits& limits);
};

}  // namespace sys
