#pragma once

#include <memory>
#include <optional>

#include "System/AppKit/NSBitmapImageRep.h"
#include "System/AppKit/NSImage.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"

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

}  // namespace corvale
