/*
 * Holds a bitmap in one of two forms: a shared ImageSource whose bytes stay encoded, or a
 * CGContext of its own pixels made by withPlanes. Each constructor sets only one of source_ and
 * pixels_, and every accessor, drawer and encoder branches on which one is set. The factories are
 * where input is checked. Drawing goes through a CGImage, and an Error thrown by the source
 * becomes null or nullopt instead of leaving these methods.
 */
#include "System/AppKit/NSBitmapImageRep.h"

#include "System/AppKit/NSGraphicsContext.h"
#include "System/Foundation/Error.h"
#include "System/Graphics/ImageSource.h"

namespace sys {

NSBitmapImageRep::NSBitmapImageRep(std::shared_ptr<const ImageSource> source) : source_(std::move(source)) {}

NSBitmapImageRep::NSBitmapImageRep(std::shared_ptr<CGContext> pixels) : pixels_(std::move(pixels)) {}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::withPlanes(long pixelsWide, long pixelsHigh, long bitsPerSample,
                                                               long samplesPerPixel, bool hasAlpha, bool isPlanar,
                                                               const std::string& colorSpaceName, long bytesPerRow,
                                                               long bitsPerPixel) {
    // Only 8-bit, interleaved layouts of positive size get past this line; for example, 16 bits a
    // sample or a planar layout returns null before any context is made.
    if (pixelsWide <= 0 || pixelsHigh <= 0 || bitsPerSample != 8 || isPlanar) return nullptr;
    const bool grey = colorSpaceName == "NSCalibratedWhiteColorSpace" || colorSpaceName == "NSDeviceWhiteColorSpace";
    const bool rgb = colorSpaceName == "NSCalibratedRGBColorSpace" || colorSpaceName == "NSDeviceRGBColorSpace";
    // Grey must be one sample without alpha, and RGB must be 3 samples, or 4 with alpha. For
    // example, RGB with hasAlpha and samplesPerPixel 3 is refused, and an unknown colour space
    // name is neither grey nor RGB, so it is refused too.
    if (grey ? (samplesPerPixel != 1 || hasAlpha) : (!rgb || samplesPerPixel != (hasAlpha ? 4 : 3))) return nullptr;
    const long pixelBits = grey ? 8 : 32;  // RGB rows keep a fourth byte either way
    // Only 0 or the layout's own width passes, so an RGB request for 24 bits per pixel returns
    // null.
    if (bitsPerPixel != 0 && bitsPerPixel != pixelBits) return nullptr;
    // A negative bytesPerRow is passed as 0, the same as the header's "computed" value. RGB
    // without alpha skips the fourth byte, and RGB with alpha is premultiplied, with alpha last.
    auto context = CGContext::bitmap(nullptr, static_cast<std::size_t>(pixelsWide), static_cast<std::size_t>(pixelsHigh), 8,
                                     static_cast<std::size_t>(std::max(0L, bytesPerRow)),
                                     grey ? CGColorSpace::deviceGray() : CGColorSpace::deviceRGB(),
                                     static_cast<std::uint32_t>(grey ? CGImageAlphaInfo::none
                                                                     : hasAlpha ? CGImageAlphaInfo::premultipliedLast
                                                                                : CGImageAlphaInfo::noneSkipLast));
    // A context that cannot be made, for example one past the image limits, gives a null bitmap.
    return context ? std::make_shared<NSBitmapImageRep>(std::move(context)) : nullptr;
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::fromSource(std::shared_ptr<const ImageSource> source) {
    if (!source) return nullptr;
    try {
        // Damaged data is found now, not as a broken file written later.
        source->validate();
        // The encode budget is checked here as well, so a picture too large to encode is refused
        // by the factory.
        source->checkEncodeBudget();
    } catch (const Error&) {
        return nullptr;
    }
    return std::make_shared<NSBitmapImageRep>(std::move(source));
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::fromData(const Data& data) {
    // If ImageSource::create yields null, fromSource's null check returns null.
    return fromSource(ImageSource::create(data));
}

std::uint32_t NSBitmapImageRep::pixelsWide() const {
    // A source-backed bitmap takes the source's oriented size, and a pixel-backed one takes the
    // context's width, narrowed to 32 bits.
    return source_ ? source_->orientedPixelWidth() : static_cast<std::uint32_t>(pixels_->width());
}
std::uint32_t NSBitmapImageRep::pixelsHigh() const {
    return source_ ? source_->orientedPixelHeight() : static_cast<std::uint32_t>(pixels_->height());
}

CGSize NSBitmapImageRep::size() const {
    // Without setSize, a 640×480 bitmap is 640×480 points.
    return size_.value_or(CGSize{static_cast<CGFloat>(pixelsWide()), static_cast<CGFloat>(pixelsHigh())});
}

std::shared_ptr<CGImage> NSBitmapImageRep::cgImage() const {
    // Built again at every call, from the source or from the context's makeImage; nothing is
    // cached in this class.
    return source_ ? CGImage::create(*source_) : pixels_->makeImage();
}

bool NSBitmapImageRep::draw(const CGRect& in) const {
    // Passes an empty from rect, source-over and a fraction of 1.0.
    return draw(in, CGRect{}, static_cast<int>(NSCompositingOperation::sourceOver), 1.0);
}

bool NSBitmapImageRep::draw(const CGRect& in, const CGRect& from, int operation, CGFloat fraction) const {
    auto context = NSGraphicsContext::current();
    // The picture is only built when there is a current context, so a call with no context decodes
    // nothing.
    auto picture = context ? cgImage() : nullptr;
    if (!picture) return false;
    return context->draw(*picture, size(), in, from, static_cast<NSCompositingOperation>(operation), fraction);
}

std::optional<Data> NSBitmapImageRep::encode(FileType type, const ImageEncodeOptions& options) const {
    // Formats that canEncode rejects return nullopt before any picture is made.
    if (!canEncode(type)) return std::nullopt;
    // A pixel-backed bitmap encodes a snapshot of its context. A source-backed one uses the
    // source's own encoder, and an Error from it becomes nullopt.
    if (pixels_) {
        auto picture = pixels_->makeImage();
        return picture ? picture->encoded(type, options) : std::nullopt;
    }
    try {
        return source_->encode(type, options);
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<Data> NSBitmapImageRep::representation(FileType type, const Properties& properties) const {
    ImageEncodeOptions options;
    // Only the compression factor is read from the properties; the other options keep their
    // defaults.
    if (auto factor = properties.find(PropertyKey::compressionFactor); factor != properties.end())
        options.compressionFactor = factor->second;
    return encode(type, options);
}

std::optional<Data> NSBitmapImageRep::tiffRepresentation(TIFFCompression compression) const {
    ImageEncodeOptions options;
    // TIFFCompression::none leaves tiffLZW false.
    options.tiffLZW = compression == TIFFCompression::lzw;
    return encode(ImageFormat::tiff, options);
}

const char* NSBitmapImageRep::fileTypeName(FileType type) {
    switch (type) {
        case ImageFormat::png: return "png";
        case ImageFormat::jpeg: return "jpeg";
        case ImageFormat::gif: return "gif";
        case ImageFormat::tiff: return "tiff";
        case ImageFormat::webp: return "webp";
        case ImageFormat::bmp: return "bmp";
        case ImageFormat::heic: return "heic";
        case ImageFormat::heif: return "heif";
    }
    // Reached only by a value outside the listed cases, such as one cast from an integer.
    return "unknown";
}

}  // namespace sys
