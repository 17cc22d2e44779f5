#include "System/AppKit/NSImage.h"

#include <cstdio>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageSource.h"

namespace sys {

NSImage::NSImage(std::shared_ptr<const ImageSource> source) : source_(std::move(source)) {}

NSImage::NSImage(NSSize size) : size_(size) {}

std::shared_ptr<NSImage> NSImage::withSize(NSSize size) { return std::make_shared<NSImage>(size); }

std::shared_ptr<NSImage> NSImage::fromSource(std::shared_ptr<const ImageSource> source) {
    // A file that only starts like an image (cut short, damaged) is not one: it would put
    // broken bytes on the pasteboard. A PNG goes on byte for byte, so whole chunks with
    // good checksums are what counts; decoding it would only cost time.
    if (!source) return nullptr;
    try {
        source->validateStructure();
        // Any other format is encoded for the pasteboard: one that cannot be is no image to
        // hand on, told now rather than when it is written.
        if (source->format() != ImageFormat::png) source->checkEncodeBudget();
    } catch (const Error&) {
        return nullptr;
    }
    return std::make_shared<NSImage>(std::move(source));
}

std::shared_ptr<NSImage> NSImage::contentsOf(const URL& url) {
    if (!url.isFileURL()) return nullptr;
    return fromSource(ImageSource::createWithURL(url));
}

std::shared_ptr<NSImage> NSImage::fromData(const Data& data) {
    return fromSource(ImageSource::create(data));
}

NSSize NSImage::size() const {
    if (!source_) return size_;
    return {static_cast<CGFloat>(pixelsWide()), static_cast<CGFloat>(pixelsHigh())};
}

std::uint32_t NSImage::pixelsWide() const { return source_ ? source_->orientedPixelWidth() : 0; }
std::uint32_t NSImage::pixelsHigh() const { return source_ ? source_->orientedPixelHeight() : 0; }

std::string NSImage::sourceType() const { return source_ ? source_->typeIdentifier() : std::string(); }
ImageFormat NSImage::sourceFormat() const { return source_ ? source_->format() : ImageFormat::png; }
Data NSImage::encodedData() const { return source_ ? source_->data() : Data(); }

std::shared_ptr<NSBitmapImageRep> NSImage::bitmapRepresentation() const {
    // The source was checked when the image was made.
    return source_ ? std::make_shared<NSBitmapImageRep>(source_) : nullptr;
}

std::optional<Data> NSImage::tiffRepresentation() const {
    auto bitmap = bitmapRepresentation();
    if (!bitmap) return std::nullopt;
    return bitmap->tiffRepresentation(NSBitmapImageRep::TIFFCompression::lzw);
}

std::optional<Data> NSImage::TIFFRepresentation(NSBitmapImageRep::TIFFCompression compression, float /*factor*/) const {
    // The factor serves JPEG-in-TIFF compression, which is not written here.
    auto bitmap = bitmapRepresentation();
    if (!bitmap) return std::nullopt;
    return bitmap->tiffRepresentation(compression);
}

std::string NSImage::description() const {
    const NSSize s = size();
    char text[128];
    std::snprintf(text, sizeof text, "<NSImage %p Size={%g, %g} Reps=%d>", static_cast<const void*>(this), s.width,
                  s.height, source_ ? 1 : 0);
    return text;
}

std::shared_ptr<const Data> NSImage::pngData() const {
    if (!source_) return nullptr;
    // The original bytes when they are PNG already: nothing re-encoded, nothing lost.
    if (source_->format() == ImageFormat::png) return source_->sharedData();
    std::lock_guard lock(pngMutex_);
    if (!pngTried_) {
        pngTried_ = true;
        try {
            png_ = std::make_shared<const Data>(source_->encode(ImageFormat::png));
        } catch (const Error&) {
            png_.reset();
        }
    }
    return png_;
}

std::optional<Data> NSImage::representation(ImageFormat format, double compressionFactor) const {
    if (!source_) return std::nullopt;
    if (format == source_->format()) return source_->data();
    if (format == ImageFormat::png) {
        auto png = pngData();
        if (!png) return std::nullopt;
        return *png;
    }
    try {
        ImageEncodeOptions options;
        options.compressionFactor = compressionFactor;
        return source_->encode(format, options);
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::vector<std::string> NSImage::writableTypes() const {
    if (!source_) return {};
    std::vector<std::string> types{typeIdentifier(ImageFormat::png)};
    if (source_->format() != ImageFormat::png) types.push_back(sourceType());
    return types;
}

std::shared_ptr<const PasteboardData> NSImage::original() const {
    if (!source_->inFile()) return PasteboardData::inMemory(source_->sharedData());
    auto source = source_;
    return PasteboardData::inFile([source] { return source->openFile(); }, source->byteCount());
}

std::shared_ptr<const PasteboardData> NSImage::pasteboardData(const std::string& type) const {
    if (!source_) return nullptr;
    if (type == sourceType()) return original();
    if (type != typeIdentifier(ImageFormat::png)) return nullptr;
    {
        std::lock_guard lock(pngMutex_);
        if (png_) return PasteboardData::inMemory(png_);
    }
    auto source = source_;
    return PasteboardData::produced([source](const PasteboardData::Writer& write) {
        source->encode(ImageFormat::png, write);
    });
}

std::optional<Data> NSImage::pasteboardPropertyList(const std::string& type) const {
    if (!source_) return std::nullopt;
    if (type == typeIdentifier(ImageFormat::png)) {
        auto png = pngData();
        if (!png) return std::nullopt;
        return *png;
    }
    if (type == sourceType()) return source_->data();
    return std::nullopt;
}

}  // namespace sys
