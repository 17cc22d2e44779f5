#include "System/AppKit/NSImage.h"

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageSource.h"

namespace sys {

NSImage::NSImage(std::shared_ptr<const ImageSource> source) : source_(std::move(source)) {}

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
    return {static_cast<CGFloat>(pixelsWide()), static_cast<CGFloat>(pixelsHigh())};
}

std::uint32_t NSImage::pixelsWide() const { return source_->orientedPixelWidth(); }
std::uint32_t NSImage::pixelsHigh() const { return source_->orientedPixelHeight(); }

std::string NSImage::sourceType() const { return source_->typeIdentifier(); }
ImageFormat NSImage::sourceFormat() const { return source_->format(); }
Data NSImage::encodedData() const { return source_->data(); }

std::shared_ptr<const Data> NSImage::pngData() const {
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
    if (type == typeIdentifier(ImageFormat::png)) {
        auto png = pngData();
        if (!png) return std::nullopt;
        return *png;
    }
    if (type == sourceType()) return source_->data();
    return std::nullopt;
}

}  // namespace sys
