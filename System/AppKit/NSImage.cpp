/*
 * Implements an image that holds an encoded source. The source is checked when the image is made,
 * drawn by a handler when asked for, or replaced by pictures drawn into the image, which are kept
 * as PNG. Every reader goes through currentSource. It returns the stored source or, while a
 * drawing handler is set, runs the handler into a new bitmap on the calling thread and encodes the
 * result. Images made from files are enlisted by serial with two shared helpers, which encode the
 * PNG or copy the file ahead of a pasteboard write. Changing the picture, and the destructor,
 * withdraw them. The pasteboard methods give the original bytes, a cached PNG, or a PNG encoded
 * while the store writes it.
 */
#include "System/AppKit/NSImage.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "System/AppKit/detail/NSImageCopyAhead.h"
#include "System/AppKit/detail/NSImageEncodeAhead.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageSource.h"

namespace sys {

namespace {

// Points to whole pixels, one a point; 0 for a size that cannot be a bitmap's.
std::size_t pixelsFor(CGFloat points) {
    // Rejects NaN, infinities, sizes under half a point (which would round to 0) and sizes above a
    // billion. For example 23.6 points gives 24 pixels, and 0.4 gives 0.
    if (!std::isfinite(points) || points < 0.5 || points > 1e9) return 0;
    return static_cast<std::size_t>(std::lround(points));
}

std::shared_ptr<const ImageSource> keptAsPNG(const CGImage& picture) {
    ImageEncodeOptions options;
    // A low compression level trades file size for encoding speed; PNG stays lossless at any
    // level.
    options.pngCompressionLevel = 1;
    auto png = picture.encoded(ImageFormat::png, options);
    // A failed encode gives a null source, which readers take as no picture.
    return png ? ImageSource::create(*png) : nullptr;
}

std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> serial{0};
    // Pre-increment starts serials at 1, and the atomic keeps them distinct across threads.
    return ++serial;
}

using detail::NSImageCopyAhead;
using detail::NSImageEncodeAhead;

}  // namespace

NSImage::NSImage(std::shared_ptr<const ImageSource> source) : source_(std::move(source)), serial_(nextSerial()) {}

NSImage::NSImage(NSSize size) : size_(size), serial_(nextSerial()) {}

NSImage::~NSImage() {
    // Withdraws from both helpers, so nothing is made ahead under the serial of an image that no
    // longer exists.
    if (enlisted_) NSImageEncodeAhead::shared().forget(serial_);
    if (copyEnlisted_) NSImageCopyAhead::shared().forget(serial_);
}

std::shared_ptr<NSImage> NSImage::withSize(NSSize size) { return std::make_shared<NSImage>(size); }

std::shared_ptr<NSImage> NSImage::withSize(NSSize size, bool flipped, DrawingHandler handler) {
    auto image = std::make_shared<NSImage>(size);
    image->flipped_ = flipped;
    image->handler_ = std::move(handler);
    return image;
}

std::shared_ptr<NSImage> NSImage::fromCGImage(const std::shared_ptr<CGImage>& picture, NSSize size) {
    // Only a zero size is replaced, by the picture's pixel size at one point a pixel.
    if (size == NSSize{} && picture)
        size = {static_cast<CGFloat>(picture->width()), static_cast<CGFloat>(picture->height())};
    auto image = std::make_shared<NSImage>(size);
    // A null picture leaves an image with a size and no representation.
    if (picture) image->source_ = keptAsPNG(*picture);
    return image;
}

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
        // Any Error thrown by either check becomes null; other exceptions pass through.
        return nullptr;
    }
    return std::make_shared<NSImage>(std::move(source));
}

std::shared_ptr<NSImage> NSImage::contentsOf(const URL& url) {
    if (!url.isFileURL()) return nullptr;
    auto source = ImageSource::createWithURL(url);
    // Copied into a pasteboard prepared for writing while it is checked.
    if (source) NSImageCopyAhead::shared().checking(source);
    auto image = fromSource(source);
    if (!image) {
        // The copy helper, told of this source above, is told that it failed.
        if (source) NSImageCopyAhead::shared().failed(source.get());
        return nullptr;
    }
    // A file made into an image is usually on its way to a pasteboard, as one of several.
    if (image->source_->format() != ImageFormat::png) {
        image->enlisted_ = true;
        NSImageEncodeAhead::shared().enlist(image->serial_, image->source_);
    }
    // Only a source still backed by a file can have that file copied ahead.
    if (image->source_->inFile()) {
        image->copyEnlisted_ = true;
        NSImageCopyAhead::shared().enlist(image->serial_, image->source_);
    }
    return image;
}

std::shared_ptr<NSImage> NSImage::fromData(const Data& data) {
    return fromSource(ImageSource::create(data));
}

std::shared_ptr<const ImageSource> NSImage::currentSource() const {
    // The handler is copied out under the lock and called after it is released. A handler that
    // reads this image back therefore does not block on the non-recursive sourceMutex_.
    DrawingHandler handler;
    {
        std::lock_guard lock(sourceMutex_);
        if (!handler_) return source_;
        handler = handler_;
    }
    // Drawn afresh at each use, on the thread that uses it: what the handler draws from may
    // have been drawn again since.
    const NSSize points = size_.value_or(NSSize{});
    auto context = CGContext::bitmap(nullptr, pixelsFor(points.width), pixelsFor(points.height), 8, 0,
                                     CGColorSpace::deviceRGB(),
                                     static_cast<std::uint32_t>(CGImageAlphaInfo::premultipliedLast));
    if (!context) return nullptr;
    // Saving and restoring around the handler brings the calling thread's own context back
    // afterwards, even when the handler makes another one current.
    NSGraphicsContext::saveGraphicsState();
    NSGraphicsContext::setCurrent(std::make_shared<NSGraphicsContext>(context));
    const bool drawn = handler(NSRect{{0, 0}, points});
    NSGraphicsContext::restoreGraphicsState();
    // A handler that says it did not draw gives no picture, so for this use the image reads as
    // having no representation.
    if (!drawn) return nullptr;
    auto picture = context->makeImage();
    // Each use encodes a new PNG, and none of it is kept on the image.
    return picture ? keptAsPNG(*picture) : nullptr;
}

bool NSImage::drawsAtEachUse() const {
    std::lock_guard lock(sourceMutex_);
    return handler_ != nullptr;
}

// Encodes before taking any lock; sourceMutex_ is taken before pngMutex_.
void NSImage::keepPicture(const CGImage& picture) {
    auto kept = keptAsPNG(picture);
    forgetMadeAhead();
    std::lock_guard lock(sourceMutex_);
    source_ = std::move(kept);
    handler_ = nullptr;
    std::lock_guard pngLock(pngMutex_);
    // Clearing the PNG cache makes pngData encode the new picture instead of returning the old
    // one's PNG.
    pngTried_ = false;
    png_.reset();
}

void NSImage::forgetMadeAhead() {
    // A PNG or a copy made ahead would be of the picture this one replaces.
    if (enlisted_) NSImageEncodeAhead::shared().forget(serial_);
    if (copyEnlisted_) NSImageCopyAhead::shared().forget(serial_);
    enlisted_ = copyEnlisted_ = false;
}

NSSize NSImage::size() const {
    // Without a set size, the size is the oriented pixel size at one point a pixel: a 640 by 480
    // picture turned a quarter turn gives 480 by 640.
    if (size_) return *size_;
    return {static_cast<CGFloat>(pixelsWide()), static_cast<CGFloat>(pixelsHigh())};
}

std::uint32_t NSImage::pixelsWide() const {
    auto source = currentSource();
    // 0 when there is no source.
    return source ? source->orientedPixelWidth() : 0;
}
std::uint32_t NSImage::pixelsHigh() const {
    auto source = currentSource();
    return source ? source->orientedPixelHeight() : 0;
}

std::string NSImage::sourceType() const {
    auto source = currentSource();
    return source ? source->typeIdentifier() : std::string();
}
ImageFormat NSImage::sourceFormat() const {
    auto source = currentSource();
    // With no source, the format reads as PNG.
    return source ? source->format() : ImageFormat::png;
}
Data NSImage::encodedData() const {
    auto source = currentSource();
    return source ? source->data() : Data();
}

std::shared_ptr<NSBitmapImageRep> NSImage::bitmapRepresentation() const {
    // The source was checked when the image was made.
    auto source = currentSource();
    if (!source) return nullptr;
    // Sized in the image's points, so the bitmap draws at the image's size and not at its pixel
    // count.
    auto bitmap = std::make_shared<NSBitmapImageRep>(std::move(source));
    bitmap->setSize(size());
    return bitmap;
}

std::shared_ptr<NSBitmapImageRep> NSImage::bestRepresentation(const NSRect& /*rect*/) const {
    return bitmapRepresentation();
}

void NSImage::addRepresentation(const std::shared_ptr<NSBitmapImageRep>& bitmap) {
    if (!bitmap) return;
    // A bitmap over an encoded source is taken as it is. One holding only a decoded picture is
    // encoded as PNG through keepPicture.
    if (auto source = bitmap->sharedSource()) {
        forgetMadeAhead();
        std::lock_guard lock(sourceMutex_);
        source_ = std::move(source);
        handler_ = nullptr;
    } else if (auto picture = bitmap->cgImage()) {
        keepPicture(*picture);
    }
    // A size set before is kept; otherwise the bitmap's size becomes the image's.
    if (!size_) size_ = bitmap->size();
}

std::shared_ptr<CGImage> NSImage::cgImage() const {
    auto source = currentSource();
    // Decoded again on each call.
    return source ? CGImage::create(*source) : nullptr;
}

bool NSImage::draw(const NSRect& in, const NSRect& from, NSCompositingOperation operation, CGFloat fraction) const {
    auto context = NSGraphicsContext::current();
    if (!context) return false;
    auto picture = cgImage();
    if (!picture) return false;
    // The size in points lets the context turn `from` into pixels.
    return context->draw(*picture, size(), in, from, operation, fraction);
}

void NSImage::lockFocus() {
    const NSSize points = size();
    auto context = CGContext::bitmap(nullptr, pixelsFor(points.width), pixelsFor(points.height), 8, 0,
                                     CGColorSpace::deviceRGB(),
                                     static_cast<std::uint32_t>(CGImageAlphaInfo::premultipliedLast));
    // previous_ is taken even when no bitmap can be made, so unlockFocus can always put it back.
    previous_ = NSGraphicsContext::current();
    if (!context) {
        // Nothing can be drawn into an image of no pixels; drawing goes nowhere.
        focus_.reset();
        NSGraphicsContext::setCurrent(nullptr);
        return;
    }
    // The current picture is drawn first, so new drawing adds to what the image already shows.
    if (auto picture = cgImage()) context->draw(*picture, NSRect{{0, 0}, points});
    focus_ = std::make_shared<NSGraphicsContext>(std::move(context));
    NSGraphicsContext::setCurrent(focus_);
}

void NSImage::unlockFocus() {
    // Nothing is kept when lockFocus could make no bitmap.
    if (focus_)
        if (auto picture = focus_->cgContext().makeImage()) keepPicture(*picture);
    // Fixes the size in points as it stands now, so it is no longer worked out from the source.
    if (!size_) size_ = size();
    focus_.reset();
    // Makes current again the context that was current before lockFocus, which may be null.
    NSGraphicsContext::setCurrent(std::move(previous_));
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
                  s.height, hasRepresentation() ? 1 : 0);
    return text;
}

std::shared_ptr<const Data> NSImage::pngData() const {
    auto source = currentSource();
    if (!source) return nullptr;
    // The original bytes when they are PNG already: nothing re-encoded, nothing lost.
    if (source->format() == ImageFormat::png) return source->sharedData();
    std::lock_guard lock(pngMutex_);
    // pngTried_ makes a failed encode final: later calls return null without encoding again, until
    // keepPicture clears it.
    if (!pngTried_) {
        pngTried_ = true;
        try {
            png_ = std::make_shared<const Data>(source->encode(ImageFormat::png));
        } catch (const Error&) {
            png_.reset();
        }
    }
    return png_;
}

std::optional<Data> NSImage::representation(ImageFormat format, double compressionFactor) const {
    auto source = currentSource();
    if (!source) return std::nullopt;
    // The same format returns the original bytes and ignores compressionFactor.
    if (format == source->format()) return source->data();
    if (format == ImageFormat::png) {
        // PNG goes through pngData, so it shares that cache.
        auto png = pngData();
        if (!png) return std::nullopt;
        return *png;
    }
    try {
        ImageEncodeOptions options;
        options.compressionFactor = compressionFactor;
        // Other formats are encoded again on every call, with nothing cached.
        return source->encode(format, options);
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::vector<std::string> NSImage::writableTypes() const {
    auto source = currentSource();
    if (!source) return {};
    // PNG comes first, then the source's own type when it differs, so a PNG source offers one
    // type.
    std::vector<std::string> types{typeIdentifier(ImageFormat::png)};
    if (source->format() != ImageFormat::png) types.push_back(source->typeIdentifier());
    return types;
}

std::shared_ptr<const PasteboardData> NSImage::original() const {
    auto source = currentSource();
    // A source held in memory gives its shared bytes.
    if (!source->inFile()) return PasteboardData::inMemory(source->sharedData());
    PasteboardData::Ahead ahead;
    // Only an image enlisted for copying gets helpers to place its copy made ahead into the
    // store's folder and to report it stored; otherwise ahead stays empty.
    if (copyEnlisted_) {
        // The lambdas capture the serial rather than the image.
        ahead.place = [serial = serial_](int folderFd, const std::string& name) {
            return NSImageCopyAhead::shared().place(serial, folderFd, name);
        };
        ahead.stored = [serial = serial_](int folderFd) { NSImageCopyAhead::shared().stored(serial, folderFd); };
    }
    // The file is opened only when the pasteboard reads it, and its byte count is given up front.
    return PasteboardData::inFile([source] { return source->openFile(); }, source->byteCount(), std::move(ahead));
}

std::shared_ptr<const PasteboardData> NSImage::pasteboardData(const std::string& type) const {
    auto source = currentSource();
    if (!source) return nullptr;
    // A request for the source's own type gets the original bytes.
    if (type == source->typeIdentifier()) return original();
    if (type != typeIdentifier(ImageFormat::png)) return nullptr;
    {
        std::lock_guard lock(pngMutex_);
        // A PNG that pngData already made is given from memory.
        if (png_) return PasteboardData::inMemory(png_);
    }
    // Otherwise the PNG is produced while the store writes it. A PNG that the encode-ahead helper
    // finished for this serial is written as it is; otherwise the source is encoded straight into
    // the writer.
    return PasteboardData::produced([source, serial = serial_](const PasteboardData::Writer& write) {
        if (auto png = NSImageEncodeAhead::shared().take(serial)) {
            write(png->bytes(), png->count());
            return;
        }
        source->encode(ImageFormat::png, write);
    });
}

std::optional<Data> NSImage::pasteboardPropertyList(const std::string& type) const {
    auto source = currentSource();
    if (!source) return std::nullopt;
    // The property list needs the whole bytes, so the PNG comes from pngData and is cached, unlike
    // the one from pasteboardData.
    if (type == typeIdentifier(ImageFormat::png)) {
        auto png = pngData();
        if (!png) return std::nullopt;
        return *png;
    }
    if (type == source->typeIdentifier()) return source->data();
    return std::nullopt;
}

}  // namespace sys
