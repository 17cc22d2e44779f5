/*
 * Renders CIImages through their own render and writes them to files. createCGImage only forwards
 * to render. The two writers render the image's whole extent, encode it and write the bytes
 * atomically. Their colour-space and format arguments are ignored, and the JPEG writer reads only
 * a compression quality.
 */
#include "System/Graphics/CIContext.h"

#include "System/Foundation/URL.h"
#include "System/Graphics/ImageError.h"

namespace sys {

namespace {

// A failed render and a failed encode both become one ImageError. Errors from the file write
// itself pass through.
void write(const CIImage& image, const URL& url, ImageFormat format, const ImageEncodeOptions& options) {
    auto picture = image.render(image.extent());
    auto bytes = picture ? picture->encoded(format, options) : std::nullopt;
    if (!bytes) throw ImageError(ImageError::encodingFailed, "The image could not be encoded.");
    bytes->write(url, Data::WritingOptions::atomic);
}

}  // namespace

// Each call makes a new device object.
std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice() { return std::make_shared<MTLDevice>(); }

std::shared_ptr<CGImage> CIContext::createCGImage(const CIImage& image, const CGRect& from) const {
    return image.render(from);
}

void CIContext::writePNGRepresentation(const CIImage& image, const URL& url, CIFormat /*format*/,
                                       const CGColorSpace& /*space*/, const Options& /*options*/) const {
    write(image, url, ImageFormat::png, {});
}

void CIContext::writeJPEGRepresentation(const CIImage& image, const URL& url, const CGColorSpace& /*space*/,
                                        const Options& options) const {
    ImageEncodeOptions encode;
    // This is the only option read; any other keys are ignored.
    if (auto quality = options.find(kCGImageDestinationLossyCompressionQuality); quality != options.end())
        encode.compressionFactor = quality->second;
    write(image, url, ImageFormat::jpeg, encode);
}

}  // namespace sys
