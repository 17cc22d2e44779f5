#include "System/AppKit/NSBitmapImageRep.h"

#include "System/Foundation/Error.h"
#include "System/Graphics/ImageSource.h"

namespace sys {

NSBitmapImageRep::NSBitmapImageRep(std::shared_ptr<const ImageSource> source) : source_(std::move(source)) {}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::fromSource(std::shared_ptr<const ImageSource> source) {
    if (!source) return nullptr;
    try {
        // Damaged data is found now, not as a broken file written later.
        source->validate();
        source->checkEncodeBudget();
    } catch (const Error&) {
        return nullptr;
    }
    return std::make_shared<NSBitmapImageRep>(std::move(source));
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::fromData(const Data& data) {
    return fromSource(ImageSource::create(data));
}

std::uint32_t NSBitmapImageRep::pixelsWide() const { return source_->orientedPixelWidth(); }
std::uint32_t NSBitmapImageRep::pixelsHigh() const { return source_->orientedPixelHeight(); }

std::optional<Data> NSBitmapImageRep::encode(FileType type, const ImageEncodeOptions& options) const {
    if (!canEncode(type)) return std::nullopt;
    try {
        return source_->encode(type, options);
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<Data> NSBitmapImageRep::representation(FileType type, const Properties& properties) const {
    ImageEncodeOptions options;
    if (auto factor = properties.find(PropertyKey::compressionFactor); factor != properties.end())
        options.compressionFactor = factor->second;
    return encode(type, options);
}

std::optional<Data> NSBitmapImageRep::tiffRepresentation(TIFFCompression compression) const {
    ImageEncodeOptions options;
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
    return "unknown";
}

}  // namespace sys
