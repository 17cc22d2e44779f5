#include "CorvaleKit/platform/NSImageExt.h"

#include <iostream>

#include "CorvaleKit/foundation/URLExt.h"
#include "CorvaleKit/platform/NSImageExtensionError.h"

namespace corvale {

namespace {

using sys::NSBitmapImageRep;

// The shared chain: TIFF bytes, a bitmap made from them, its encoder.
std::optional<sys::Data> encoded(const std::optional<sys::Data>& tiff, NSBitmapImageRep::FileType type,
                                 const NSBitmapImageRep::Properties& properties) {
    if (!tiff) return std::nullopt;
    auto bitmap = NSBitmapImageRep::fromData(*tiff);
    if (!bitmap) return std::nullopt;
    return bitmap->representation(type, properties);
}

NSBitmapImageRep::Properties compression(double factor) {
    return {{NSBitmapImageRep::PropertyKey::compressionFactor, factor}};
}

void printFailure(const sys::NSImage& image, const char* function, int line, const std::string& rest) {
    std::cout << image.description() << " Error Function '" << function << "' Line: " << line << rest << std::endl;
}

void savePng(const std::optional<sys::Data>& png, const sys::URL& url) {
    if (!png) throw NSImageExtensionError(NSImageExtensionError::Case::unwrappingPNGRepresentationFailed);
    png->write(url, sys::Data::WritingOptions::atomic);
}

}  // namespace

std::optional<sys::Data> PNGRepresentation(const sys::NSImage& image) {
    return encoded(image.tiffRepresentation(), sys::ImageFormat::png, {});
}

std::optional<sys::Data> PNGRepresentationV2(const sys::NSImage& image) {
    return encoded(image.TIFFRepresentation(NSBitmapImageRep::TIFFCompression::none, 1.0f), sys::ImageFormat::png,
                   {});
}

void savePngTo(const sys::NSImage& image, const sys::URL& url) { savePng(PNGRepresentation(image), url); }

void savePngToV2(const sys::NSImage& image, const sys::URL& url) { savePng(PNGRepresentationV2(image), url); }

void writeImage(const sys::NSImage& image, const sys::URL& toURL, double compressionFactor) {
    const auto type = imageFileType(toURL);
    auto bytes = encoded(image.tiffRepresentation(), type, compression(compressionFactor));
    if (!bytes) {
        printFailure(image, "writeImage(toURL:compressionFactor:)", 185,
                     " No tiff rep found for image writing to " + toURL.absoluteString());
        return;
    }
    try {
        bytes->write(toURL, sys::Data::WritingOptions::none);
    } catch (const sys::Error& error) {
        printFailure(image, "writeImage(toURL:compressionFactor:)", 192, " " + error.localizedDescription());
    }
}

std::shared_ptr<sys::NSImage> rebuildImage(const std::shared_ptr<sys::NSImage>& image,
                                           NSBitmapImageRep::FileType toType, double compressionFactor) {
    if (!image) return image;
    auto bytes = encoded(image->tiffRepresentation(), toType, compression(compressionFactor));
    if (!bytes) {
        printFailure(*image, "rebuildImage(toType:compressionFactor:)", 174,
                     std::string(" No tiff rep found for image writing to ") +
                         NSBitmapImageRep::fileTypeName(toType));
        return image;
    }
    auto rebuilt = sys::NSImage::fromData(*bytes);
    return rebuilt ? rebuilt : image;
}

std::shared_ptr<sys::NSImage> rebuildImage(const std::shared_ptr<sys::NSImage>& image, const sys::URL& toURL,
                                           double compressionFactor) {
    return rebuildImage(image, imageFileType(toURL), compressionFactor);
}

}  // namespace corvale
