/*
 * Saves, scales, blurs and inverts Core Image images. Both save functions go through saveScaled,
 * which validates the scale with checkScale, scales the image and hands a Metal-backed context to
 * a writer. Any sys::Error from those steps is caught and printed as one warning line, so callers
 * never see it. resize and resizeCut wrap the Lanczos filter through lanczos, which falls back to
 * the input image when the filter or its output is missing.
 */
#include "CorvaleKit/platform/CIImageExt.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "System/Foundation/Error.h"
#include "System/Graphics/CIContext.h"
#include "System/Graphics/CIFilter.h"
#include "System/Graphics/ImageLimits.h"

namespace corvale {

namespace {

std::shared_ptr<sys::CIImage> lanczos(const std::shared_ptr<sys::CIImage>& image, double scale,
                                      std::optional<double> aspectRatio) {
    auto filter = sys::CIFilter::named("CILanczosScaleTransform");
    if (!filter) return image;
    filter->setValue(image, sys::kCIInputImageKey);
    filter->setValue(scale, sys::kCIInputScaleKey);
    // The aspect ratio is set only when given; otherwise the filter keeps its own default.
    if (aspectRatio) filter->setValue(*aspectRatio, sys::kCIInputAspectRatioKey);
    auto output = filter->outputImage();
    return output ? output : image;
}

// A scale that leaves no picture (0, negative, not a number) or one beyond the image limits
// cannot be written: it fails as a write does, rather than writing the picture unscaled.
void checkScale(const sys::CIImage& image, float scale) {
    const sys::CGSize size = image.extent().size;
    // Pixel sizes are floored: an image 10 wide at scale 0.05 gives 0 and is rejected.
    const double width = std::floor(size.width * scale), height = std::floor(size.height * scale);
    auto fail = [scale](const std::string& why) {
        std::ostringstream text;
        text << "The scale " << scale << " " << why;
        throw sys::Error("CIImage", 2, {{sys::NSLocalizedDescriptionKey, text.str()}});
    };
    // Written as !(w >= 1 && h >= 1) so that a NaN size, which compares false, is rejected too.
    if (!std::isfinite(scale) || !(width >= 1 && height >= 1)) fail("leaves no picture to write.");
    const auto limits = sys::ImageLimits::current();
    // The 1e12 bound keeps the conversion to uint64 in range before the limits are asked.
    if (width > 1e12 || height > 1e12 ||
        !limits.admits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
        std::ostringstream pixels;
        pixels << "makes a picture too large to write (" << width << " x " << height << " pixels).";
        fail(pixels.str());
    }
}

template <typename Write>
void saveScaled(const sys::CIImage& image, float scale, const char* warning, Write write) {
    // The context is made before the try, but its absence is only reported after the scale check
    // passes.
    auto context = sys::CIContext::withMTLDevice(sys::MTLCreateSystemDefaultDevice());
    const auto space = sys::CGColorSpace::deviceRGB();
    try {
        checkScale(image, scale);
        auto scaledImage = image.transformed(sys::CGAffineTransform::scale(scale, scale));
        // Thrown inside the try so a missing device is reported the same way as a bad scale.
        if (!context) throw sys::Error("CIContext", 1, {{sys::NSLocalizedDescriptionKey, "No rendering device."}});
        write(*context, *scaledImage, space);
    } catch (const sys::Error& error) {
        // One line per failure: the caller's prefix, then the error's description.
        std::cout << warning << error.localizedDescription() << std::endl;
    }
}

}  // namespace

void saveToPNG(const sys::CIImage& image, const sys::URL& pngFileURL, float scale, float /*quality*/) {
    saveScaled(image, scale, "[warning] write png file failed. ",
               [&](const sys::CIContext& context, const sys::CIImage& scaledImage, const sys::CGColorSpace& space) {
                   context.writePNGRepresentation(scaledImage, pngFileURL, sys::CIFormat::RGBA8, space);
               });
}

void saveToJPG(const sys::CIImage& image, const sys::URL& jpgFileURL, float scale, float quality) {
    saveScaled(image, scale, "[warning] write jpg file failed. ",
               [&](const sys::CIContext& context, const sys::CIImage& scaledImage, const sys::CGColorSpace& space) {
                   // The quality goes in as the lossy compression quality of the destination.
                   context.writeJPEGRepresentation(scaledImage, jpgFileURL, space,
                                                   {{sys::kCGImageDestinationLossyCompressionQuality, quality}});
               });
}

std::shared_ptr<sys::CIImage> resize(const std::shared_ptr<sys::CIImage>& image, sys::CGFloat width,
                                     sys::CGFloat height) {
    const double scale = height / image->extent().size.height;
    // Taking 200x100 to 300x50: the scale is 50/100 = 0.5, giving 100x50. The aspect ratio 300/100
    // = 3 then stretches the width to 300.
    return lanczos(image, scale, width / (image->extent().size.width * scale));
}

std::shared_ptr<sys::CIImage> resizeCut(const std::shared_ptr<sys::CIImage>& image, sys::CGFloat width,
                                        sys::CGFloat height) {
    // The larger ratio covers both sides: 200x100 into 100x100 takes max(0.5, 1) = 1 and stays
    // 200x100, wider than asked.
    const double scale = std::max(width / image->extent().size.width, height / image->extent().size.height);
    return lanczos(image, scale, std::nullopt);
}

std::shared_ptr<sys::CIImage> blurredImageWithClippedEdges(const sys::CIImage& image, sys::CGFloat inputRadius) {
    auto filter = sys::CIFilter::named("CIGaussianBlur");
    if (!filter) return nullptr;
    filter->setValue(std::make_shared<sys::CIImage>(image), sys::kCIInputImageKey);
    filter->setValue(inputRadius, "inputRadius");
    auto output = filter->outputImage();
    if (!output) return nullptr;
    const sys::CGRect rect{{0, 0}, image.extent().size};
    // Cropping to the original rectangle with alpha set to one makes the blur's faded border
    // opaque and keeps the original size.
    auto opaque = output->unpremultiplyingAlpha()->settingAlphaOne(rect);
    // Rendered to a CGImage and wrapped again, so a failed render gives null.
    auto picture = sys::CIContext::make()->createCGImage(*opaque, rect);
    return picture ? sys::CIImage::fromCGImage(*picture) : nullptr;
}

std::shared_ptr<sys::CIImage> invertMask(const std::shared_ptr<sys::CIImage>& image) {
    // A colour-invert filter, so black and white in a mask swap.
    auto filter = sys::CIFilter::colorInvert();
    filter->setValue(image, sys::kCIInputImageKey);
    return filter->outputImage();
}

}  // namespace corvale
