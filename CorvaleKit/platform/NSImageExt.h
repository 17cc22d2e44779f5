#pragma once

#include <memory>
#include <optional>

#include "System/AppKit/NSBitmapImageRep.h"
#include "System/AppKit/NSImage.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/CIImage.h"

namespace corvale {

// --- Encoding and writing. Each goes the platform's way: the image's TIFF representation, a
// bitmap made from it, and that bitmap's encoder.

// PNG bytes; nullopt when the image has no representation or cannot be encoded.
std::optional<sys::Data> PNGRepresentation(const sys::NSImage& image);
// The same through an uncompressed TIFF step.
std::optional<sys::Data> PNGRepresentationV2(const sys::NSImage& image);

// Writes PNG bytes atomically. Throws NSImageExtensionError when there are none, the file
// system's sys::Error when the write fails.
void savePngTo(const sys::NSImage& image, const sys::URL& url);
void savePngToV2(const sys::NSImage& image, const sys::URL& url);

// Writes the image in the format the URL's extension names, replacing the file in place.
// Failures are printed, one line each.
void writeImage(const sys::NSImage& image, const sys::URL& toURL, double compressionFactor);

// The image re-encoded in memory, or the receiver itself when that cannot be done.
std::shared_ptr<sys::NSImage> rebuildImage(const std::shared_ptr<sys::NSImage>& image,
                                           sys::NSBitmapImageRep::FileType toType, double compressionFactor);
std::shared_ptr<sys::NSImage> rebuildImage(const std::shared_ptr<sys::NSImage>& image, const sys::URL& toURL,
                                           double compressionFactor);

// --- Size.

// The pixel size of the image's bitmap; its size in points when it has no pixels.
sys::CGSize sizeReal(const sys::NSImage& image);
inline sys::CGFloat width(const sys::NSImage& image) { return image.size().width; }
inline sys::CGFloat height(const sys::NSImage& image) { return image.size().height; }

// --- Scaling and cropping. None changes the image it is given.

enum class ScalingMode { aspectFill, aspectFit };

std::shared_ptr<sys::CGImage> asCGImage(const sys::NSImage& image);
// Drawn again, with high-quality resampling, each time it is used.
std::shared_ptr<sys::NSImage> resizeImageV2(const std::shared_ptr<sys::NSImage>& image, sys::CGFloat width,
                                            sys::CGFloat height);
// Drawn once, now.
std::shared_ptr<sys::NSImage> resizeImage(const sys::NSImage& image, sys::CGFloat width, sys::CGFloat height);
// Drawn again at each use from what the image shows then (an image held by a shared pointer);
// null when the image has no bitmap now.
std::shared_ptr<sys::NSImage> resize(const sys::NSImage& image, sys::CGSize withSize);
// Backed by a new RGBA bitmap of the size; null for a size that cannot be pixel counts.
std::shared_ptr<sys::NSImage> resized(const sys::NSImage& image, sys::CGSize to);
// Centred in the target: covering it (cut at the edges) or inside it (transparent margins).
std::shared_ptr<sys::NSImage> scaled(const sys::NSImage& image, sys::CGSize to, ScalingMode scalingMode);
// Square, the larger side long, the picture fitted in.
std::shared_ptr<sys::NSImage> scaledFit(const sys::NSImage& image);
// Covers the size, proportions kept.
std::shared_ptr<sys::NSImage> resizeMaintainingAspectRatio(const sys::NSImage& image, sys::CGSize withSize);
// Squeezed into a square of the smaller pixel side.
std::shared_ptr<sys::NSImage> resizeBestSquare(const sys::NSImage& image);
// The top-left square of the smaller pixel side.
std::shared_ptr<sys::NSImage> resizeBestSquareCrop(const sys::NSImage& image);
// The pixels inside `rect` (origin at the top left); an empty image of the rectangle's size
// when there are none.
std::shared_ptr<sys::NSImage> cropping(const sys::NSImage& image, const sys::CGRect& rect);
// The whole picture, covering the size, drawn into it (squeezed when the proportions differ),
// again at each use.
std::shared_ptr<sys::NSImage> crop(const sys::NSImage& image, sys::CGSize toSize);
// Exactly the centred part of the size, from the picture covering it (the label "size:" is
// in the name: both take a size).
std::shared_ptr<sys::NSImage> cropSize(const sys::NSImage& image, sys::CGSize size);

// --- Core Image.

// Null when the image has no picture.
std::shared_ptr<sys::CIImage> asCIImage(const sys::NSImage& image);
// The colours inverted (alpha kept), at the image's size; null when nothing is made.
std::shared_ptr<sys::NSImage> invertedImage(const sys::NSImage& image);
std::shared_ptr<sys::NSImage> fromCIImage(const sys::CIImage& image);
// The image kept where the grey mask (scaled to the image's height) is white, cleared where
// it is black. An image without a picture, or a mask without one, gives an empty image.
std::shared_ptr<sys::NSImage> maskImage(const sys::NSImage& image, const sys::NSImage& withMask);

}  // namespace corvale
