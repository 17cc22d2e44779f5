#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "System/Graphics/ImageFormat.h"
#include "System/Graphics/ImageSource.h"
#include "System/Graphics/detail/ImageHeader.h"

// The seam between the image layer and its codec module, the one piece that links libvips.
// The module is loaded only when a picture must be decoded or encoded, so a PNG handed on as
// it is never loads an image library. Everything here is header-only: the module and the
// layer share no code, only these declarations.

namespace sys::detail {

// Encoded bytes: in memory, or an open file read from its start.
struct EncodedInput {
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
    int fd = -1;  // when valid, the bytes are read from this file instead
};

// Rows that one of our own decoders reads (8-bit samples, top row first, packed).
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
    virtual int bands() const = 0;  // 1 (grey), 2 (grey and alpha), 3 (RGB) or 4 (RGBA)
    // Fills `count` rows from `first`. Called from several threads at once. False when the
    // bytes cannot be read, with the reason in `why`.
    virtual bool readRows(std::uint32_t first, std::uint32_t count, std::uint8_t* into,
                          std::string& why) const = 0;
};

// What a picture carries besides its pixels, for writers that keep it.
struct PictureNotes {
    std::vector<std::uint8_t> iccProfile;
    std::vector<std::uint8_t> exif;  // as libvips holds it, perhaps after JPEG's "Exif" preamble
};

// Rows that one of our own encoders writes, given top row first.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Whether grey pictures come as one band (two with alpha) rather than as RGB.
    virtual bool takesGrey() const { return false; }
    // Called before begin() with what the picture carries besides its pixels.
    virtual void describe(const PictureNotes& /*notes*/) {}
    // `bands` is 3 (RGB) or 4 (RGBA), or 1 and 2 for a writer that takes grey, 8 bits each.
    // False: the encoder cannot take the picture.
    virtual bool begin(std::uint32_t width, std::uint32_t height, int bands, std::string& why) = 0;
    virtual bool writeRows(std::uint32_t first, std::uint32_t count, const std::uint8_t* rows,
                           std::string& why) = 0;
    virtual bool finish(std::string& why) = 0;
};

// Where encoded output goes, piece by piece. False stops the encoder (the sink keeps why).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const std::uint8_t* bytes, std::size_t count) = 0;
};

// A picture to decode: through a libvips loader over encoded bytes, or from our own rows.
struct PixelInput {
    const char* name = "";          // as messages name the format, "JPEG"
    const char* loader = nullptr;   // libvips loader without its "_source" suffix
    EncodedInput encoded;
    const RowSource* rows = nullptr;
    int orientation = 1;
};

// What to encode to: a libvips saver, or our own encoder taking rows.
struct EncodeRequest {
    ImageFormat format = ImageFormat::png;
    const char* name = "";
    const char* saver = nullptr;  // libvips saver without its "_target" suffix
    // Our own writer, when there is one for the format and the options; it takes pictures
    // of 8-bit samples, the saver (when there is one) every other.
    RowSink* rows = nullptr;
    bool keepsSixteenBits = false;
    ImageEncodeOptions options;
};

// How the module reports a failure: an ImageError code and its sentence.
struct __attribute__((visibility("default"))) CodecFailure {
    long code = 0;
    std::string message;
};

// One step of work on a decoded picture, in the order given.
struct PixelStep {
    enum class Kind { resize, gaussianBlur, invert };
    enum class Kernel { nearest, linear, cubic, lanczos3 };
    Kind kind = Kind::resize;
    double x = 1.0;  // resize: horizontal scale; blur: sigma
    double y = 1.0;  // resize: vertical scale
    Kernel kernel = Kernel::lanczos3;
    // resize: the exact size wanted; the scales only come close once rounded.
    std::uint32_t width = 0, height = 0;
};

// The module's operations. Each throws CodecFailure; none throws anything else.
class PixelCodec {
public:
    virtual ~PixelCodec() = default;
    // Whether libvips has this operation ("heifload_source").
    virtual bool hasOperation(const char* nickname) const = 0;
    // Reads the header only, through `loader`.
    virtual ImageHeader readHeader(const char* name, const char* loader, const EncodedInput& input) const = 0;
    // Decodes every pixel, strip by strip on the calling thread: damaged data is found here.
    virtual void decodeAll(const PixelInput& input) const = 0;
    // Encodes the picture upright, in sRGB or grey, to `sink` (a libvips saver) or to
    // `request.rows` (our own encoder).
    virtual void encode(const PixelInput& input, const EncodeRequest& request, ByteSink& sink) const = 0;
    // Decodes the picture upright, applies `steps` and hands its rows (8-bit RGB or RGBA) to
    // `rows`.
    virtual void render(const PixelInput& input, const PixelStep* steps, std::size_t stepCount, RowSink& rows) const = 0;
};

// The module's one exported symbol: extern "C" const PixelCodec* corvale_pixel_codec_v2().
inline constexpr const char* kPixelCodecEntry = "corvale_pixel_codec_v2";
using PixelCodecEntry = const PixelCodec* (*)();

}  // namespace sys::detail
