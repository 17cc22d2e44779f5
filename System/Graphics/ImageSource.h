#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "System/Foundation/Data.h"
#include "System/Foundation/FileDescriptor.h"
#include "System/Graphics/ImageFormat.h"
#include "System/Graphics/ImageLimits.h"

namespace sys::detail {
class EncodedBytes;
struct ImageFormatRow;
class RowSource;
class RowSink;
struct PixelStep;
struct PixelInput;
}  // namespace sys::detail

namespace sys {

class URL;

// Options for encoding an image.
struct ImageEncodeOptions {
    // 0.0 compresses most, 1.0 least; used by the lossy encoders (JPEG, WebP).
    double compressionFactor = 0.9;
    // PNG's level, 0 (stored) to 9 (smallest, slowest). Levels 1 and 2 are ours: the "up" row
    // filter and ISA-L's deflate on every core, which writes a 12-megapixel photograph several
    // times faster than libvips' default (zlib's level 6) and smaller; a screenshot comes
    // out a tenth to a fifth larger. The others are zlib's, through libvips. A pasteboard's
    // PNG is read once and thrown away: speed counts most.
    int pngCompressionLevel = 2;
    // TIFF is written uncompressed unless LZW is asked for.
    bool tiffLZW = false;
};

// An encoded image: its bytes, their format and the picture's size read from the header.
// Opening reads only the header; pixels are decoded when the image is validated or encoded.
// A file is read where it lies, never held in memory; bytes given in memory are never copied.
// Immutable and safe to share between threads.
//
// PNG and JPEG headers and PNG checks are our own; every other header, and every decode or
// encode of pixels, goes through the codec module, loaded at its first use. Checks, decodes
// and encodes that stream run as many at once as the machine has cores; those that hold a
// whole decoded picture, two at once in a process. The others wait their turn.
class ImageSource {
public:
    // Opens encoded bytes. Throws ImageError: notAnImage, unsupportedFormat, tooLarge (from the
    // header, before any pixel is decoded) or corrupt (an unreadable header).
    static std::shared_ptr<const ImageSource> open(Data bytes,
                                                   const ImageLimits& limits = ImageLimits::current());
    // Opens a file; read errors throw sys::Error (Cocoa file-read codes), a file larger than
    // limits.maxEncodedBytes throws ImageError::tooLarge. Later reads use the file as it was
    // when opened: one that has changed since throws sys::Error (NSFileReadUnknownError).
    static std::shared_ptr<const ImageSource> open(const URL& url,
                                                   const ImageLimits& limits = ImageLimits::current());
    // Opens a file given open (`name` names it in errors), read through its descriptor.
    static std::shared_ptr<const ImageSource> open(FileDescriptor file, const std::string& name,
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
    // The encoded bytes: in memory as given, or read from the file (a new copy each call).
    // Throws sys::Error when the file cannot be read.
    std::shared_ptr<const Data> sharedData() const;
    Data data() const { return *sharedData(); }
    std::uint64_t byteCount() const;
    // Whether the bytes are read from a file, rather than given in memory.
    bool inFile() const;
    // A new descriptor open on that file, checked to be unchanged since it was opened; an
    // invalid one for bytes in memory. Throws sys::Error.
    FileDescriptor openFile() const;

    // As stored in the file, before any orientation tag is applied.
    std::uint32_t pixelWidth() const { return width_; }
    std::uint32_t pixelHeight() const { return height_; }
    // The EXIF orientation (1 to 8; 1 when the file has none).
    int orientation() const { return orientation_; }
    // The size as the picture is shown: width and height swapped for the orientations
    // 5 to 8 that turn it a quarter.
    std::uint32_t orientedPixelWidth() const { return orientation() >= 5 ? pixelHeight() : pixelWidth(); }
    std::uint32_t orientedPixelHeight() const { return orientation() >= 5 ? pixelWidth() : pixelHeight(); }
    bool hasAlpha() const { return hasAlpha_; }

    // Decodes every pixel (streamed, in bounded memory) and throws ImageError::corrupt when the
    // data is truncated or damaged, ImageError::tooLarge (before decoding) when the decoder
    // would hold more than the limits' decode budget.
    void validate() const;
    bool isValid() const;
    // Whether validate() has passed already (nothing is decoded to answer).
    bool isValidated() const { return validated_.load(); }

    // Checks that the bytes are whole without decoding a pixel where the format allows it: a
    // PNG's chunks are walked (every checksum, IHDR first, IEND last, nothing cut short) and
    // its image data inflated and dropped (exactly the rows its header implies); a bitmap's
    // rows must all be there. Other formats are decoded in full, as validate() does. Throws
    // ImageError::corrupt.
    void validateStructure() const;

    // Throws ImageError::tooLarge when encoding the picture, turned upright, would take more
    // than the decode budget (a turn holds the whole picture), before anything is decoded.
    void checkEncodeBudget() const { checkBudget(true); }

    // Encodes the picture (upright, in sRGB) to another format; validates it first unless
    // that was done. A PNG written carries at most one EXIF block, saying it is upright.
    // Throws ImageError (tooLarge when decoding would pass the decode budget).
    Data encode(ImageFormat format, const ImageEncodeOptions& options = {}) const;
    // The same, handing the encoded bytes to `write` piece by piece as they are made, so the
    // whole file is never held. An exception `write` throws stops the encoder and comes out
    // of this call.
    void encode(ImageFormat format, const std::function<void(const std::uint8_t*, std::size_t)>& write,
                const ImageEncodeOptions& options = {}) const;

    // Decodes the picture upright, applies `steps` and hands its 8-bit RGB or RGBA rows to
    // `rows`. Throws ImageError (tooLarge when the picture, or any step's result, held in
    // memory would pass the decode budget).
    void render(const detail::PixelStep* steps, std::size_t stepCount, detail::RowSink& rows) const;
    // What render() checks of the sizes before decoding, without decoding. Throws
    // ImageError::tooLarge.
    void checkRender(const detail::PixelStep* steps, std::size_t stepCount) const;
    // The same for a picture whose rows are in memory already (`name` names it in errors).
    static void render(const detail::RowSource& source, const detail::PixelStep* steps, std::size_t stepCount,
                       detail::RowSink& rows, const ImageLimits& limits = ImageLimits::current());
    // Encodes rows in memory. Throws ImageError.
    static Data encode(const detail::RowSource& source, ImageFormat format, const ImageEncodeOptions& options = {});

    // How many encodes this process has run (statistics for tests and benchmarks).
    static std::uint64_t encodeCount();

private:
    ImageSource();
    static std::shared_ptr<const ImageSource> open(std::shared_ptr<const detail::EncodedBytes> bytes,
                                                   const ImageLimits& limits);
    void checkBudget(bool encoding) const;
    // How many whole decoded pictures reading (or encoding) this one holds at once; 0 when
    // it streams.
    int picturesHeld(bool encoding) const;
    // Hands the picture's input for the codec to `use`, open for the length of the call.
    void withPixels(const std::function<void(const detail::PixelInput&)>& use) const;

    std::shared_ptr<const detail::EncodedBytes> bytes_;
    ImageFormat format_ = ImageFormat::png;
    const detail::ImageFormatRow* row_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    int orientation_ = 1;
    bool hasAlpha_ = false;
    // What the decoder holds: samples per pixel, bytes per sample, interlaced.
    int bands_ = 3;
    int bytesPerSample_ = 1;
    bool interlaced_ = false;
    ImageLimits limits_;
    mutable std::atomic<bool> validated_{false};
    mutable std::atomic<bool> structureChecked_{false};
};

}  // namespace sys
