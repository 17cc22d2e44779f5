#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/NSBitmapImageRep.h"
#include "System/AppKit/NSPasteboardWriting.h"
#include "System/AppKit/NSGraphicsContext.h"
#include "System/Foundation/Data.h"
#include "System/Graphics/CGImage.h"
#include "System/Graphics/Geometry.h"
#include "System/Graphics/ImageFormat.h"

namespace sys {

class URL;
class ImageSource;

using NSSize = CGSize;

using NSRect = CGRect;

// An image made from an encoded file or bytes. It keeps the original bytes and their type, so
// an image put on the pasteboard loses nothing. A file stays where it lies: an image holds no
// bytes of it. Held by shared_ptr; safe to share between threads (drawing into one with
// lockFocus() belongs to one thread at a time).
//
// Pictures drawn here (with lockFocus(), a drawing handler or from a CGImage) are kept as
// PNG, lossless and cheap to hand to the pasteboard.
class NSImage : public NSPasteboardWriting, public std::enable_shared_from_this<NSImage> {
public:
    // Null when the file cannot be read or is not a complete, undamaged image within the
    // image limits (truncated and damaged files included), or is one that cannot be turned
    // upright for the pasteboard within the decode budget. A PNG, whose bytes are used as
    // they are, is checked chunk by chunk without decoding a pixel; other formats, which are
    // encoded anyway, are decoded in full.
    static std::shared_ptr<NSImage> contentsOf(const URL& url);
    static std::shared_ptr<NSImage> fromData(const Data& data);
    // An image over an already opened source (checked here as above; null when it fails).
    static std::shared_ptr<NSImage> fromSource(std::shared_ptr<const ImageSource> source);
    // An image of a size and no representation yet: it has nothing to encode.
    static std::shared_ptr<NSImage> withSize(NSSize size);
    // An image drawn by `handler` into a bitmap of its size at each use (what it draws may
    // have changed since), until something is drawn into it with lockFocus() or a bitmap is
    // added. The handler is given the destination rectangle and says whether it drew.
    using DrawingHandler = std::function<bool(NSRect)>;
    static std::shared_ptr<NSImage> withSize(NSSize size, bool flipped, DrawingHandler handler);
    // An image of a decoded picture; a zero size takes the picture's pixel size.
    static std::shared_ptr<NSImage> fromCGImage(const std::shared_ptr<CGImage>& image, NSSize size);

    // False for an image made with a size only (and nothing drawn into it).
    bool hasRepresentation() const { return currentSource() != nullptr; }
    // An image a drawing handler draws afresh at each use: its pixels are not to be kept.
    bool drawsAtEachUse() const;
    bool isFlipped() const { return flipped_; }

    // Drawing into the image: lockFocus() makes a bitmap of its size (with what it shows
    // already) the current graphics context of this thread; unlockFocus() keeps what was drawn
    // as the image's picture and puts the previous context back.
    void lockFocus();
    void unlockFocus();

    // The picture decoded; null without one or when it cannot be decoded within the limits.
    std::shared_ptr<CGImage> cgImage() const;
    // Draws the image's part `from` (the zero rectangle: all of it) into `in` in the current
    // graphics context. False when there is no context or no picture.
    bool draw(const NSRect& in, const NSRect& from, NSCompositingOperation operation, CGFloat fraction) const;
    // The bitmap that best draws the rectangle: the image's one, sized in the image's points.
    std::shared_ptr<NSBitmapImageRep> bestRepresentation(const NSRect& rect) const;
    // Makes the bitmap the image's picture.
    void addRepresentation(const std::shared_ptr<NSBitmapImageRep>& bitmap);
    // The bitmap behind the image; null when it has none.
    std::shared_ptr<NSBitmapImageRep> bitmapRepresentation() const;
    // The picture, upright, as TIFF: LZW-compressed, or as asked. nullopt when the image has
    // no representation or cannot be encoded.
    std::optional<Data> tiffRepresentation() const;
    std::optional<Data> TIFFRepresentation(NSBitmapImageRep::TIFFCompression compression, float factor) const;

    // "<NSImage 0x... Size={24, 16} Reps=1>"
    std::string description() const;

    // Size in points: one point per pixel (72 dpi), as the picture is shown (orientation
    // applied).
    NSSize size() const;
    std::uint32_t pixelsWide() const;
    std::uint32_t pixelsHigh() const;

    // The content type of the original bytes (empty without a representation) ("public.png", "public.jpeg", ...).
    std::string sourceType() const;
    ImageFormat sourceFormat() const;
    // The original bytes, unchanged.
    Data encodedData() const;
    // Only for an image with a representation.
    const ImageSource& source() const { return *currentSource(); }

    // PNG bytes: the original bytes when the source is PNG, else one encode, kept for later
    // calls. Null when encoding fails.
    std::shared_ptr<const Data> pngData() const;
    // The picture in another format (the original bytes when it is the source's format).
    std::optional<Data> representation(ImageFormat format, double compressionFactor = 0.9) const;

    // On a pasteboard the image offers "public.png" and its own source type. Their bytes go
    // to the store from the file as it is, or (a PNG made from another format, unless
    // pngData() made it already) are encoded as the store writes them, and so are held by no
    // one while the image waits for its turn. Once one image has been written, the PNG of the
    // next image made from a file of another format is encoded ahead, one at a time, while the
    // writer copies and pauses; and the file of the next image made from a file is copied into
    // the store's folder ahead, one at a time, so that its write only names the copy.
    std::vector<std::string> writableTypes() const override;
    std::optional<Data> pasteboardPropertyList(const std::string& type) const override;
    std::shared_ptr<const PasteboardData> pasteboardData(const std::string& type) const override;

    // Public for make_shared; use the factories above, which check the source.
    explicit NSImage(std::shared_ptr<const ImageSource> source);
    explicit NSImage(NSSize size);
    ~NSImage() override;

private:
    // The original bytes, as the pasteboard takes them.
    std::shared_ptr<const PasteboardData> original() const;

    // The picture, drawn first when a handler is waiting to draw it.
    std::shared_ptr<const ImageSource> currentSource() const;
    void keepPicture(const CGImage& picture);
    void forgetMadeAhead();

    mutable std::mutex sourceMutex_;
    mutable std::shared_ptr<const ImageSource> source_;
    std::optional<NSSize> size_;  // in points, when not one point a pixel
    bool flipped_ = false;
    mutable DrawingHandler handler_;
    std::shared_ptr<NSGraphicsContext> focus_, previous_;
    // Tells this image from every other of the process, for its PNG made ahead.
    const std::uint64_t serial_;
    // Whether its pasteboard PNG may be made ahead of its write.
    bool enlisted_ = false;
    // Whether its file may be copied into the pasteboard's store ahead of its write.
    bool copyEnlisted_ = false;
    mutable std::mutex pngMutex_;
    mutable bool pngTried_ = false;
    mutable std::shared_ptr<const Data> png_;
};

}  // namespace sys
