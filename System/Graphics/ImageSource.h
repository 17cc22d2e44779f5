#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "System/Foundation/Data.h"
#include "System/Graphics/ImageFormat.h"
#include "System/Graphics/ImageLimits.h"

namespace sys::detail {
class ImageDecoder;
struct ImageFormatRow;
}  // namespace sys::detail

namespace sys {

class URL;

// Options for encoding an image.
struct ImageEncodeOptions {
    // 0.0 compresses most, 1.0 least; used by the lossy encoders (JPEG, WebP).
    double compressionFactor = 0.9;
    // zlib's level for PNG, 0 (stored) to 9 (smallest, slowest). With the "up" row filter,
    // level 2 writes a 12-megapixel photograph several times faster than libvips' default
    // (level 6, no filter), and smaller; flat pictures such as screenshots come out about
    // a third larger. A pasteboard's PNG is read once and thrown away: speed counts most.
    int pngCompressionLevel = 2;
};

// An encoded image: its bytes, their format and the picture's size read from the header.
// Opening reads only the header; pixels are decoded when the image is validated or encoded.
// The bytes are never copied: libvips reads them where they lie. Immutable and safe to share
// between threads.
class ImageSource {
public:
    // Opens encoded bytes. Throws ImageError: notAnImage, unsupportedFormat, tooLarge (from the
    // header, before any pixel is decoded) or corrupt (an unreadable header).
    static std::shared_ptr<const ImageSource> open(Data bytes,
                                                   const ImageLimits& limits = ImageLimits::current());
    // Opens a file; read errors throw sys::Error (Cocoa file-read codes), a file larger than
    // limits.maxEncodedBytes throws ImageError::tooLarge.
    static std::shared_ptr<const ImageSource> open(const URL& url,
                                                   const ImageLimits& limits = ImageLimits::current());
    // The same without throwing: null when the bytes or file are not a usable image header.
    static std::shared_ptr<const ImageSource> create(Data bytes,
                                                     const ImageLimits& limits = ImageLimits::current());
    static std::shared_ptr<const ImageSource> createWithURL(const URL& url,
                                                            const ImageLimits& limits = ImageLimits::current());

    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    ImageFormat format() const { return format_; }
    std::string typeIdentifier() const;
    const Data& data() const { return *data_; }
    // The same bytes, shared: handing them on copies nothing.
    const std::shared_ptr<const Data>& sharedData() const { return data_; }

    // As stored in the file, before any orientation tag is applied.
    std::uint32_t pixelWidth() const { return width_; }
    std::uint32_t pixelHeight() const { return height_; }
    // The EXIF orientation (1 to 8; 1 when the file has none).
    int orientation() const { return orientation_; }
    // The size as the picture is shown: width and height swapped for the orientations
    // 5 to 8 that turn it a quarter.
    std::uint32_t orientedPixelWidth() const { return orientation_ >= 5 ? height_ : width_; }
    std::uint32_t orientedPixelHeight() const { return orientation_ >= 5 ? width_ : height_; }
    bool hasAlpha() const { return hasAlpha_; }

    // Decodes every pixel (streamed, in bounded memory) and throws ImageError::corrupt when the
    // data is truncated or damaged.
    void validate() const;
    bool isValid() const;

    // Checks that the bytes are whole without decoding a pixel where the format allows it: a
    // PNG's chunks are walked (every checksum, IHDR first, IEND last, nothing cut short).
    // Other formats are decoded in full, as validate() does. Throws ImageError::corrupt.
    void validateStructure() const;

    // Encodes the picture (upright, in sRGB) to another format; validates it first unless
    // that was done. Throws ImageError.
    Data encode(ImageFormat format, const ImageEncodeOptions& options = {}) const;

    // How many encodes this process has run (statistics for tests and benchmarks).
    static std::uint64_t encodeCount();

private:
    ImageSource() = default;

    std::shared_ptr<const Data> data_;
    ImageFormat format_ = ImageFormat::png;
    const detail::ImageFormatRow* row_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    int orientation_ = 1;
    bool hasAlpha_ = false;
    std::unique_ptr<detail::ImageDecoder> decoder_;
    mutable std::atomic<bool> validated_{false};
};

}  // namespace sys
