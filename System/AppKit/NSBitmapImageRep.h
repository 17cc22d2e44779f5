#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "System/Foundation/Data.h"
#include "System/Graphics/CGContext.h"
#include "System/Graphics/CGImage.h"
#include "System/Graphics/Geometry.h"
#include "System/Graphics/ImageFormat.h"

namespace sys {

class ImageSource;
struct ImageEncodeOptions;

// A bitmap made from encoded bytes, and the encoders that write it in another format. The
// picture stays encoded until a representation is asked for; it is checked whole, within the
// image limits, when it is made. Immutable and safe to share between threads.
class NSBitmapImageRep {
public:
    // The encoders' formats; those of ImageFormat this build cannot write give no data.
    using FileType = ImageFormat;

    enum class PropertyKey { compressionFactor };
    using Properties = std::map<PropertyKey, double>;

    // How a TIFF representation is compressed (the platform's values).
    enum class TIFFCompression { none = 1, lzw = 5 };

    // Null when the bytes are not a whole, undamaged image within the image limits.
    static std::shared_ptr<NSBitmapImageRep> fromData(const Data& data);
    static std::shared_ptr<NSBitmapImageRep> fromSource(std::shared_ptr<const ImageSource> source);

    // A bitmap of its own pixels, transparent, to draw into. 8 bits a sample, RGB with alpha
    // (4 samples) or without (3), or grey (1); not planar; "NSCalibratedRGBColorSpace",
    // "NSDeviceRGBColorSpace" or the grey ones. bytesPerRow and bitsPerPixel 0 are computed.
    // Null for any other layout or a size past the image limits.
    static std::shared_ptr<NSBitmapImageRep> withPlanes(long pixelsWide, long pixelsHigh, long bitsPerSample,
                                                        long samplesPerPixel, bool hasAlpha, bool isPlanar,
                                                        const std::string& colorSpaceName, long bytesPerRow,
                                                        long bitsPerPixel);

    std::uint32_t pixelsWide() const;
    std::uint32_t pixelsHigh() const;
    // Size in points: one point a pixel unless set.
    CGSize size() const;
    void setSize(CGSize size) { size_ = size; }
    // Null for a bitmap of its own pixels.
    const ImageSource* source() const { return source_.get(); }
    std::shared_ptr<const ImageSource> sharedSource() const { return source_; }
    // The pixels of a bitmap made with withPlanes(); null otherwise.
    std::shared_ptr<CGContext> pixels() const { return pixels_; }
    // The picture decoded (or copied from its own pixels); null when it cannot be.
    std::shared_ptr<CGImage> cgImage() const;

    // Draws the bitmap into the current graphics context; false when there is none or the
    // picture cannot be decoded or resampled.
    bool draw(const CGRect& in) const;
    bool draw(const CGRect& in, const CGRect& from, int operation, CGFloat fraction) const;

    // The picture, upright, encoded as `type`. The compression factor (0.0 smallest, 1.0
    // best) is read by the lossy encoders. nullopt when the format cannot be written here or
    // encoding fails (a picture past the decode budget among them).
    std::optional<Data> representation(FileType type, const Properties& properties = {}) const;
    // TIFF bytes, compressed as asked.
    std::optional<Data> tiffRepresentation(TIFFCompression compression) const;

    // The text form of a file type ("png", "jpeg", ...).
    static const char* fileTypeName(FileType type);

    // Public for make_shared; use the factories above, which check the source.
    explicit NSBitmapImageRep(std::shared_ptr<const ImageSource> source);
    explicit NSBitmapImageRep(std::shared_ptr<CGContext> pixels);

private:
    std::optional<Data> encode(FileType type, const ImageEncodeOptions& options) const;

    std::shared_ptr<const ImageSource> source_;
    std::shared_ptr<CGContext> pixels_;
    std::optional<CGSize> size_;
};

}  // namespace sys
