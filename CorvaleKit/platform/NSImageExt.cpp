/*
 * Encodes, saves, resizes, crops and filters NSImage values. Encoding goes through encoded, which
 * takes the image's bitmap and asks it for data of the wanted type. The PNG savers and writeImage
 * write that data to disk, and rebuildImage decodes it back into a new image. Resizing takes one
 * of three routes: drawing with high interpolation into a focused image, drawing into a bitmap
 * context of exact pixel size, or drawnBy, which redraws the source lazily at each use. Crops
 * cover the target size and take its centred rectangle; the filters go through Core Image and back
 * to CGImage.
 */
#include "CorvaleKit/platform/NSImageExt.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "CorvaleKit/foundation/URLExt.h"
#include "CorvaleKit/platform/CGImageExt.h"
#include "CorvaleKit/platform/NSImageExtensionError.h"
#include "System/Graphics/CIContext.h"
#include "System/Graphics/CIFilter.h"

namespace corvale {

namespace {

using sys::NSBitmapImageRep;

// The shared chain: the image's bitmap and its encoder. The platform goes through TIFF bytes
// and a bitmap made from them; TIFF is lossless, so the bitmap is the image's own, without
// writing and decoding a TIFF file twice the size of the picture (eight times slower for a
// photograph). Every failure of the platform's chain still gives no data.
std::optional<sys::Data> encoded(const sys::NSImage& image, NSBitmapImageRep::FileType type,
                                 const NSBitmapImageRep::Properties& properties) {
    // Null when the image has no bitmap form; the properties, a compression factor or none, go to
    // the encoder as given.
    auto bitmap = image.bitmapRepresentation();
    if (!bitmap) return std::nullopt;
    return bitmap->representation(type, properties);
}

// A property set holding only the compression factor, in the form the encoder reads.
NSBitmapImageRep::Properties compression(double factor) {
    return {{NSBitmapImageRep::PropertyKey::compressionFactor, factor}};
}

void printFailure(const sys::NSImage& image, const char* function, int line, const std::string& rest) {
    std::cout << image.description() << " Error Function '" << function << "' Line: " << line << rest << std::endl;
}

void savePng(const std::optional<sys::Data>& png, const sys::URL& url) {
    // Missing PNG data throws the kit's own error; a failed write throws whatever Data::write
    // throws.
    if (!png) throw NSImageExtensionError(NSImageExtensionError::Case::unwrappingPNGRepresentationFailed);
    // Atomic, so an existing file is either replaced whole or kept as it was.
    png->write(url, sys::Data::WritingOptions::atomic);
}

}  // namespace

// No properties are given, so the encoder's default PNG settings apply.
std::optional<sys::Data> PNGRepresentation(const sys::NSImage& image) {
    return encoded(image, sys::ImageFormat::png, {});
}

std::optional<sys::Data> PNGRepresentationV2(const sys::NSImage& image) {
    // The uncompressed TIFF step of the platform changes nothing in the pixels either.
    return encoded(image, sys::ImageFormat::png, {});
}

// Throws on missing data or a failed write, whereas writeImage only prints.
void savePngTo(const sys::NSImage& image, const sys::URL& url) { savePng(PNGRepresentation(image), url); }

void savePngToV2(const sys::NSImage& image, const sys::URL& url) { savePng(PNGRepresentationV2(image), url); }

// The file type comes from toURL through imageFileType; every failure here is printed and then
// swallowed.
void writeImage(const sys::NSImage& image, const sys::URL& toURL, double compressionFactor) {
    const auto type = imageFileType(toURL);
    auto bytes = encoded(image, type, compression(compressionFactor));
    if (!bytes) {
        printFailure(image, "writeImage(toURL:compressionFactor:)", 185,
                     " No tiff rep found for image writing to " + toURL.absoluteString());
        return;
    }
    try {
        // Written in place, not through a temporary file.
        bytes->write(toURL, sys::Data::WritingOptions::none);
    } catch (const sys::Error& error) {
        printFailure(image, "writeImage(toURL:compressionFactor:)", 192, " " + error.localizedDescription());
    }
}

std::shared_ptr<sys::NSImage> rebuildImage(const std::shared_ptr<sys::NSImage>& image,
                                           NSBitmapImageRep::FileType toType, double compressionFactor) {
    // A null image is returned as is.
    if (!image) return image;
    auto bytes = encoded(*image, toType, compression(compressionFactor));
    if (!bytes) {
        printFailure(*image, "rebuildImage(toType:compressionFactor:)", 174,
                     std::string(" No tiff rep found for image writing to ") +
                         NSBitmapImageRep::fileTypeName(toType));
        // Every failure returns the original image, so a non-null input never gives a null result.
        return image;
    }
    auto rebuilt = sys::NSImage::fromData(*bytes);
    return rebuilt ? rebuilt : image;
}

std::shared_ptr<sys::NSImage> rebuildImage(const std::shared_ptr<sys::NSImage>& image, const sys::URL& toURL,
                                           double compressionFactor) {
    return rebuildImage(image, imageFileType(toURL), compressionFactor);
}


namespace {

using sys::CGRect;
using sys::CGSize;
using sys::NSCompositingOperation;
using sys::NSGraphicsContext;
using sys::NSImage;

// Resampled at the best quality into (0, 0, width, height), replacing what lies below.
bool highQualityRedraw(const NSImage& image, sys::CGFloat width, sys::CGFloat height) {
    // Interpolation is set on whichever context is current, so callers must focus or install the
    // destination first; with no current context it is not set.
    if (auto context = NSGraphicsContext::current()) context->setImageInterpolation(sys::NSImageInterpolation::high);
    // copy replaces the destination pixels, alpha included, instead of blending; the source
    // rectangle is the image's full point size.
    return image.draw(CGRect{{0, 0}, {width, height}}, CGRect{{0, 0}, image.size()}, NSCompositingOperation::copy, 1.0);
}

// A size as whole pixel counts; nullopt when it cannot be one.
std::optional<std::pair<long, long>> pixelCounts(CGSize size) {
    auto count = [](double v) -> std::optional<long> {
        // Rejects NaN, infinity, negative values and values beyond the 32-bit int range; fractions
        // are truncated, so 10.7 gives 10.
        if (!std::isfinite(v) || v < 0 || v > 2147483647.0) return std::nullopt;
        return static_cast<long>(v);
    };
    auto w = count(size.width), h = count(size.height);
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

// An image of `size` that draws the best representation of `image` for `rect` into its whole
// rectangle at each use: the image's representation at that time when a shared pointer holds
// it, else the one it has now. Null when it has none now.
std::shared_ptr<NSImage> drawnBy(CGSize size, const NSImage& image, CGRect rect) {
    auto bitmap = image.bestRepresentation(rect);
    if (!bitmap) return nullptr;
    // A strong reference: the returned image keeps the source alive for as long as the returned
    // image lives.
    std::shared_ptr<const NSImage> live = image.weak_from_this().lock();
    return NSImage::withSize(size, false, [live, bitmap, rect](sys::NSRect destination) {
        auto now = live ? live->bestRepresentation(rect) : bitmap;
        // A missing representation, or a failed draw, reports false to the drawing handler.
        return now && now->draw(destination);
    });
}

// The picture covering `size` and the centred rectangle of that size in it.
struct CentredPart {
    std::shared_ptr<NSImage> cover;
    std::shared_ptr<sys::NSBitmapImageRep> bitmap;
    CGRect from;
};

// Example: a 400x200 image into 100x100 gives ratio max(0.25, 0.5) = 0.5, so the cover is 200x100
// and the centred rectangle starts at (50, 0).
std::optional<CentredPart> centredPart(const NSImage& image, CGSize size) {
    auto cover = resizeMaintainingAspectRatio(image, size);
    if (!cover) return std::nullopt;
    const CGRect from{{std::floor((width(*cover) - size.width) * 0.5), std::floor((height(*cover) - size.height) * 0.5)},
                      size};
    auto bitmap = cover->bestRepresentation(from);
    if (!bitmap) return std::nullopt;
    return CentredPart{std::move(cover), std::move(bitmap), from};
}

}  // namespace

CGSize sizeReal(const NSImage& image) {
    // The point size is used only when both pixel counts are 0.
    if (image.pixelsWide() == 0 && image.pixelsHigh() == 0) return image.size();
    return {static_cast<sys::CGFloat>(image.pixelsWide()), static_cast<sys::CGFloat>(image.pixelsHigh())};
}

std::shared_ptr<sys::CGImage> asCGImage(const NSImage& image) { return image.cgImage(); }

// Draws lazily at each use from the shared image, which the closure keeps alive.
std::shared_ptr<NSImage> resizeImageV2(const std::shared_ptr<NSImage>& image, sys::CGFloat width, sys::CGFloat height) {
    return NSImage::withSize({width, height}, false,
                             [image, width, height](sys::NSRect) { return highQualityRedraw(*image, width, height); });
}

std::shared_ptr<NSImage> resizeImage(const NSImage& image, sys::CGFloat width, sys::CGFloat height) {
    auto result = NSImage::withSize({width, height});
    // lockFocus makes result the current context, so highQualityRedraw's interpolation setting
    // applies to it.
    result->lockFocus();
    highQualityRedraw(image, width, height);
    result->unlockFocus();
    return result;
}

std::shared_ptr<NSImage> resize(const NSImage& image, CGSize withSize) {
    return drawnBy(withSize, image, CGRect{{0, 0}, withSize});
}

std::shared_ptr<NSImage> resized(const NSImage& image, CGSize to) {
    auto counts = pixelCounts(to);
    if (!counts) return nullptr;
    // 8 bits per sample, 4 samples with alpha, not planar; the two zeros let the bitmap compute
    // its row and pixel sizes.
    auto bitmap = sys::NSBitmapImageRep::withPlanes(counts->first, counts->second, 8, 4, true, false,
                                                    "NSCalibratedRGBColorSpace", 0, 0);
    if (!bitmap) return nullptr;
    // The point size equals the pixel count, so the result is at 1x.
    bitmap->setSize(to);
    // The graphics state is saved before the bitmap context is swapped in and restored afterwards,
    // so the caller's current context comes back.
    NSGraphicsContext::saveGraphicsState();
    auto context = NSGraphicsContext::withBitmapImageRep(*bitmap);
    NSGraphicsContext::setCurrent(context);
    context->setImageInterpolation(sys::NSImageInterpolation::high);
    // An empty source rectangle draws the whole image.
    image.draw(CGRect{{0, 0}, to}, CGRect{}, NSCompositingOperation::copy, 1.0);
    NSGraphicsContext::restoreGraphicsState();
    auto result = NSImage::withSize(to);
    result->addRepresentation(bitmap);
    return result;
}

std::shared_ptr<NSImage> scaled(const NSImage& image, CGSize to, ScalingMode scalingMode) {
    const CGSize size = image.size();
    // Example: 200x100 into 100x100 with fit uses min(0.5, 1), giving 100x50 at (0, 25); fill uses
    // max, giving 200x100 at (-50, 0).
    const double widthRatio = to.width / size.width, heightRatio = to.height / size.height;
    const double ratio =
        scalingMode == ScalingMode::aspectFill ? std::max(widthRatio, heightRatio) : std::min(widthRatio, heightRatio);
    const CGSize scaledSize{size.width * ratio, size.height * ratio};
    const CGRect rect{{(to.width - scaledSize.width) * 0.5, (to.height - scaledSize.height) * 0.5}, scaledSize};
    auto canvas = NSImage::withSize(to);
    canvas->lockFocus();
    image.draw(rect, CGRect{}, NSCompositingOperation::sourceOver, 1.0);
    canvas->unlockFocus();
    // The canvas goes through TIFF so the result holds a bitmap; an empty image is returned when
    // that step fails.
    auto tiff = canvas->tiffRepresentation();
    auto flat = tiff ? NSImage::fromData(*tiff) : nullptr;
    return flat ? flat : NSImage::withSize({0, 0});
}

std::shared_ptr<NSImage> scaledFit(const NSImage& image) {
    // A square of the longer side, with the image fitted and centred inside: a 300x200 image gets
    // a 300x300 square with 50-point bands above and below.
    const double side = std::max(width(image), height(image));
    return scaled(image, {side, side}, ScalingMode::aspectFit);
}

std::shared_ptr<NSImage> resizeMaintainingAspectRatio(const NSImage& image, CGSize withSize) {
    // The larger ratio makes both sides cover withSize; floor then keeps the result in whole
    // points.
    const double ratio = std::max(withSize.width / width(image), withSize.height / height(image));
    return resize(image, {std::floor(ratio * width(image)), std::floor(ratio * height(image))});
}

std::shared_ptr<NSImage> resizeBestSquare(const NSImage& image) {
    const CGSize pixels = sizeReal(image);
    // side is the shorter pixel count, which becomes the point size of the result.
    const double side = std::min(pixels.width, pixels.height);
    return resize(image, {side, side});
}

std::shared_ptr<NSImage> resizeBestSquareCrop(const NSImage& image) {
    const CGSize pixels = sizeReal(image);
    const double side = std::min(pixels.width, pixels.height);
    // A non-square image is cut to the square at the CGImage origin, not to a centred square.
    if (pixels.width != pixels.height) return cropping(image, CGRect{{0, 0}, {side, side}});
    return resize(image, {side, side});
}

// On failure the result is an empty image of the requested size, never null.
std::shared_ptr<NSImage> cropping(const NSImage& image, const CGRect& rect) {
    auto picture = image.cgImage();
    auto part = picture ? picture->cropping(rect) : nullptr;
    if (!part) return NSImage::withSize(rect.size);
    // A zero size lets NSImage take its size from the CGImage.
    return NSImage::fromCGImage(part, CGSize{});
}

std::shared_ptr<NSImage> crop(const NSImage& image, CGSize toSize) {
    auto part = centredPart(image, toSize);
    if (!part) return nullptr;
    // Lazy: the centred part is drawn from the cover at each use.
    return drawnBy(toSize, *part->cover, part->from);
}

std::shared_ptr<NSImage> cropSize(const NSImage& image, CGSize size) {
    auto part = centredPart(image, size);
    if (!part) return nullptr;
    auto result = NSImage::withSize(size);
    result->lockFocus();
    // Drawn once, eagerly; the result is null when the draw fails.
    const bool drawn = part->bitmap->draw(CGRect{{0, 0}, size}, part->from, static_cast<int>(NSCompositingOperation::copy), 1.0);
    result->unlockFocus();
    return drawn ? result : nullptr;
}


std::shared_ptr<sys::CIImage> asCIImage(const sys::NSImage& image) {
    auto bitmap = image.bitmapRepresentation();
    if (!bitmap) return nullptr;
    // The bitmap's shared source is used when it has one; otherwise its CGImage is used.
    if (auto source = bitmap->sharedSource()) return sys::CIImage::fromSource(std::move(source));
    auto picture = bitmap->cgImage();
    return picture ? sys::CIImage::fromCGImage(*picture) : nullptr;
}

std::shared_ptr<sys::NSImage> invertedImage(const sys::NSImage& image) {
    auto ci = asCIImage(image);
    auto filter = sys::CIFilter::named("CIColorInvert");
    // Both the input image and the filter are needed; if either is missing, the result is null.
    if (!ci || !filter) return nullptr;
    filter->setDefaults();
    filter->setValue(ci, sys::kCIInputImageKey);
    auto output = filter->outputImage();
    if (!output) return nullptr;
    // A new Core Image context is made for each call.
    auto picture = sys::CIContext::make()->createCGImage(*output, output->extent());
    if (!picture) return nullptr;
    // The result keeps the source's point size, not the output's pixel extent.
    return sys::NSImage::fromCGImage(picture, image.size());
}

std::shared_ptr<sys::NSImage> fromCIImage(const sys::CIImage& image) {
    // The point size is set equal to the pixel extent.
    return sys::NSImage::fromCGImage(sys::CIContext::make()->createCGImage(image, image.extent()), image.extent().size);
}

std::shared_ptr<sys::NSImage> maskImage(const sys::NSImage& image, const sys::NSImage& withMask) {
    auto mask = withMask.cgImage();
    auto picture = image.cgImage();
    auto result = mask && picture ? masked(*picture, *mask) : nullptr;
    // An empty image, never null, when either image has no CGImage or masking fails.
    if (!result) return sys::NSImage::withSize({0, 0});
    return fromCIImage(*result);
}

}  // namespace corvale
