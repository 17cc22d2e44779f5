#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "System/Foundation/Data.h"
#include "System/Graphics/CGColorSpace.h"
#include "System/Graphics/Geometry.h"
#include "System/Graphics/ImageFormat.h"
#include "System/Graphics/ImageSource.h"

namespace sys {

// Where alpha sits in a pixel and whether colours are multiplied by it (the platform's values).
enum class CGImageAlphaInfo : std::uint32_t {
    none = 0,
    premultipliedLast = 1,
    premultipliedFirst = 2,
    last = 3,
    first = 4,
    noneSkipLast = 5,
    noneSkipFirst = 6,
    alphaOnly = 7,
};

// A picture decoded into memory: 8 bits a sample, grey (one byte a pixel) or RGB (three
// bytes, or four with alpha or a skipped byte, as the alpha info says), rows top first.
// Immutable; held by shared_ptr and safe to share between threads.
class CGImage {
public:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    // Null when the layout is not one of those above or the bytes are too few for it.
    static std::shared_ptr<CGImage> create(std::size_t width, std::size_t height, std::size_t bitsPerPixel,
                                           std::size_t bytesPerRow, std::optional<CGColorSpace> space,
                                           CGImageAlphaInfo alphaInfo, Bytes bytes);
    // The source's picture, upright, in device RGB: premultiplied with alpha, a skipped byte
    // without. Null when it cannot be decoded or held within the image limits.
    static std::shared_ptr<CGImage> create(const ImageSource& source);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t bitsPerComponent() const { return 8; }
    std::size_t bitsPerPixel() const { return bitsPerPixel_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    const std::optional<CGColorSpace>& colorSpace() const { return space_; }
    CGImageAlphaInfo alphaInfo() const { return alphaInfo_; }
    const std::vector<std::uint8_t>& bytes() const { return *bytes_; }
    bool hasAlpha() const;

    // The pixel at column x of row y (row 0 at the top) as straight RGBA.
    std::array<std::uint8_t, 4> pixel(std::size_t x, std::size_t y) const;
    // The pixels as straight RGBA rows, four bytes a pixel.
    std::vector<std::uint8_t> straightRGBA() const;

    // The part inside `rect` (pixels, origin at the top left), cut to the picture; null when
    // nothing of the picture lies inside it.
    std::shared_ptr<CGImage> cropping(const CGRect& rect) const;

    // The picture encoded; nullopt when the format cannot be written or encoding fails.
    std::optional<Data> encoded(ImageFormat format, const ImageEncodeOptions& options = {}) const;

    CGImage(std::size_t width, std::size_t height, std::size_t bitsPerPixel, std::size_t bytesPerRow,
            std::optional<CGColorSpace> space, CGImageAlphaInfo alphaInfo, Bytes bytes);

private:
    std::size_t width_, height_, bitsPerPixel_, bytesPerRow_;
    std::optional<CGColorSpace> space_;
    CGImageAlphaInfo alphaInfo_;
    Bytes bytes_;
};

}  // namespace sys
