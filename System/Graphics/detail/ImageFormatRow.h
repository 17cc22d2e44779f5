#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "System/Graphics/ImageFormat.h"
#include "System/Graphics/detail/ImageHeader.h"

namespace sys {
struct ImageEncodeOptions;
}

namespace sys::detail {

class ByteSink;
class EncodedBytes;
class RowSink;
class RowSource;

// One row per encoded image format: everything the layer knows about the format, so that a
// new format is one new row (and its functions). Rows never claim each other's bytes, so the
// order of the table decides nothing. What needs libvips is named here and done by the codec
// module (PixelCodec), which is loaded only when pixels are decoded or encoded.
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

    // Reads the header without the codec module; null when the module's loader reads it.
    // Throws ImageError.
    ImageHeader (*readHeader)(const EncodedBytes& bytes);

    // Checks that the bytes are whole without decoding a pixel (throws ImageError::corrupt);
    // null when only a full decode can tell.
    void (*checkStructure)(const EncodedBytes& bytes);

    // Reading pixels: the libvips loader (without its "_source" suffix), or our own reader
    // of rows, which the module turns into a picture.
    const char* vipsLoader;
    std::unique_ptr<RowSource> (*openRows)(std::shared_ptr<const EncodedBytes> bytes);
    // How many whole decoded pictures the decoder holds at once; 0 when it streams. An
    // interlaced or progressive file holds at least one.
    int picturesHeld;

    // Writing: the libvips saver (without its "_target" suffix), or our own writer of rows;
    // neither when we never write the format. The picture given is upright sRGB or grey.
    const char* vipsSaver;
    // Null when the options ask for what only the saver does.
    std::unique_ptr<RowSink> (*openRowSink)(ByteSink& sink, const ImageEncodeOptions& options);
    // Whether the saver keeps 16 bits per sample; others get 8.
    bool keepsSixteenBits;

    // Whether this build reads / writes the format (HEIF depends on libvips' plugins). Both
    // load the codec module.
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
