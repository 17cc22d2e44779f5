#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "System/Foundation/Data.h"
#include "System/Graphics/ImageFormat.h"
#include "System/Graphics/ImageSource.h"
#include "System/Graphics/detail/ImageDecoder.h"

namespace vips {
class VImage;
}

namespace sys::detail {

// One row per encoded image format: everything the layer knows about the format, so that a
// new format is one new row (and its functions). Rows never claim each other's bytes, so the
// order of the table decides nothing.
struct ImageFormatRow {
    struct Size {
        std::uint64_t width = 0;
        std::uint64_t height = 0;
    };

    ImageFormat format;
    const char* identifier;  // the content type, "public.png"
    const char* name;        // as messages name it, "PNG"

    // A cheap test of the first bytes (never past `count`): does the content start like this
    // format? Never looks at a file name.
    bool (*sniff)(const std::uint8_t* bytes, std::size_t count);

    // The picture size the first bytes declare, checked against the limits before any
    // decoder sees the data; nullopt when they declare none worth checking. Throws
    // ImageError::corrupt when the header is malformed. Null for formats whose size only a
    // decoder's header read tells.
    std::optional<Size> (*declaredSize)(const std::uint8_t* bytes, std::size_t count);

    // Reading: the libvips loader the decoder calls, null when our own codec reads the format.
    const char* vipsLoader;
    std::unique_ptr<ImageDecoder> (*createDecoder)(const ImageFormatRow& row, std::shared_ptr<const Data> bytes);

    // Checks that the bytes are whole without decoding a pixel (throws ImageError::corrupt);
    // null when only a full decode can tell.
    void (*checkStructure)(const std::uint8_t* bytes, std::size_t count);

    // Writing: the libvips operation the saver needs (null when our own codec writes), and
    // the saver, which takes an upright sRGB or grey picture; null when we never write it.
    const char* vipsSaver;
    Data (*save)(const vips::VImage& picture, const ImageEncodeOptions& options);
    // Whether the saver keeps 16 bits per sample; others get 8.
    bool keepsSixteenBits;

    // Whether this build reads / writes the format (HEIF depends on libvips' plugins).
    bool canDecode() const;
    bool canEncode() const;
};

// Every row, one per ImageFormat value.
std::span<const ImageFormatRow> imageFormatRows();

// The row of a format; null only for a value outside the enumeration.
const ImageFormatRow* imageFormatRow(ImageFormat format);

// The row whose sniff accepts the first bytes; null when none does.
const ImageFormatRow* sniffImageFormatRow(const std::uint8_t* bytes, std::size_t count);

}  // namespace sys::detail
