/*
 * Bitmap and Core Image helpers. resize and adjustForMonochrome redraw a CGImage into a new bitmap
 * context and return null or the original image when a step fails. masked turns a grey image into
 * an alpha mask, scales it to the picture and blends the picture through it. The rotate helpers
 * apply fixed orientation values to a CIImage.
 */
#include "CorvaleKit/platform/CGImageExt.h"

#include <cmath>
#include <limits>
#include <vector>

#include "System/Graphics/CGContext.h"
#include "System/Graphics/CIFilter.h"

namespace corvale {

namespace {

std::optional<std::size_t> pixelCount(double value) {
    // Rejects NaN, infinities, negatives and anything above the 32-bit signed maximum; fractions
    // are truncated, so 99.7 becomes 99.
    if (!std::isfinite(value) || value < 0 || value > 2147483647.0) return std::nullopt;
    return static_cast<std::size_t>(value);
}

}  // namespace

std::shared_ptr<sys::CGImage> resize(const std::shared_ptr<sys::CGImage>& image, sys::CGSize size) {
    if (!image) return nullptr;
    const auto width = pixelCount(size.width), height = pixelCount(size.height);
    // Zero bits per component would divide by zero on the next line.
    if (!width || !height || image->bitsPerComponent() == 0) return nullptr;
    // 32 bits per pixel at 8 per component gives 4 bytes per pixel.
    const std::size_t bytesPerPixel = image->bitsPerPixel() / image->bitsPerComponent();
    // Keeps the row stride, width * bytesPerPixel, from overflowing size_t.
    if (bytesPerPixel != 0 && *width > std::numeric_limits<std::size_t>::max() / bytesPerPixel) return nullptr;
    if (!image->colorSpace()) return nullptr;
    // Null data lets the context allocate its own buffer; the source's colour space and alpha
    // layout are reused.
    auto context = sys::CGContext::bitmap(nullptr, *width, *height, image->bitsPerComponent(), *width * bytesPerPixel,
                                          image->colorSpace(), static_cast<std::uint32_t>(image->alphaInfo()));
    if (!context) return nullptr;
    // High-quality interpolation is set before drawing, so the scaled draw uses it.
    context->setInterpolationQuality(sys::CGInterpolationQuality::high);
    context->draw(*image, sys::CGRect{{0, 0}, {static_cast<double>(*width), static_cast<double>(*height)}});
    return context->makeImage();
}

std::shared_ptr<sys::CGImage> adjustForMonochrome(const std::shared_ptr<sys::CGImage>& image) {
    if (!image || !image->colorSpace() || image->colorSpace()->model() != sys::CGColorSpaceModel::monochrome)
        return image;
    // Four zeroed bytes per pixel, matching the 8-bit RGB layout with a skipped fourth byte below.
    std::vector<std::uint8_t> buffer(image->width() * image->height() * 4, 0);
    auto context = sys::CGContext::bitmap(buffer.data(), image->width(), image->height(), 8, image->width() * 4,
                                          sys::CGColorSpace::deviceRGB(),
                                          static_cast<std::uint32_t>(sys::CGImageAlphaInfo::noneSkipLast));
    if (!context) return image;
    context->draw(*image, sys::CGRect{{0, 0}, {static_cast<double>(image->width()), static_cast<double>(image->height())}});
    auto rgb = context->makeImage();
    // If no image comes out of the context, the grey original is returned unchanged.
    return rgb ? rgb : image;
}


std::shared_ptr<sys::CIImage> masked(const sys::CGImage& image, const sys::CGImage& by) {
    auto picture = sys::CIImage::fromCGImage(image);
    auto mask = sys::CIImage::fromCGImage(by);
    if (!picture || !mask) return nullptr;
    std::shared_ptr<sys::CIImage> alpha, scaledMask;
    if (auto toAlpha = sys::CIFilter::named("CIMaskToAlpha")) {
        toAlpha->setValue(mask, "inputImage");
        alpha = toAlpha->outputImage();
    }
    if (auto scale = sys::CIFilter::named("CILanczosScaleTransform")) {
        scale->setValue(alpha, "inputImage");
        // The mask is scaled uniformly by the height ratio alone: a picture 400 high with a mask
        // 100 high gives scale 4.
        scale->setValue(picture->extent().size.height / mask->extent().size.height, "inputScale");
        scaledMask = scale->outputImage();
    }
    auto blend = sys::CIFilter::named("CIBlendWithAlphaMask");
    blend->setValue(picture, "inputBackgroundImage");
    blend->setValue(scaledMask, "inputMaskImage");
    return blend->outputImage();
}

std::shared_ptr<sys::CIImage> rotateImageRight(const sys::CIImage& image, bool mirror) {
    // With mirror, one orientation is applied and the turn is then applied to its result.
    return mirror ? image.oriented(4)->oriented(6) : image.oriented(6);
}

std::shared_ptr<sys::CIImage> rotateImageLeft(const sys::CIImage& image, bool mirror) {
    return mirror ? image.oriented(2)->oriented(8) : image.oriented(8);
}

std::shared_ptr<sys::CIImage> rotateImage180(const sys::CIImage& image) { return image.oriented(3); }

}  // namespace corvale
