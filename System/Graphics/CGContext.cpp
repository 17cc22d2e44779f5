/*
 * Draws into an 8-bit bitmap held in caller memory or in a zeroed buffer the context owns. bitmap
 * checks format and size and picks one or four bytes per pixel; span turns a user-space rectangle
 * into whole pixels counted from the top row; draw resamples the image to that size when needed
 * and hands each covered pixel to put, which blends it by layout, context alpha and blend mode.
 * clear zeroes a clipped rectangle and makeImage copies the buffer into a new image.
 */
#include "System/Graphics/CGContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "System/Foundation/Error.h"
#include "System/Graphics/ImageLimits.h"
#include "System/Graphics/ImageSource.h"
#include "System/Graphics/detail/PixelRows.h"

namespace sys {

namespace {

bool premultiplied(CGImageAlphaInfo info) {
    return info == CGImageAlphaInfo::premultipliedLast || info == CGImageAlphaInfo::premultipliedFirst;
}

bool alphaFirst(CGImageAlphaInfo info) {
    return info == CGImageAlphaInfo::premultipliedFirst || info == CGImageAlphaInfo::noneSkipFirst;
}

detail::PixelStep::Kernel kernelFor(CGInterpolationQuality quality) {
    switch (quality) {
        case CGInterpolationQuality::none: return detail::PixelStep::Kernel::nearest;
        case CGInterpolationQuality::high: return detail::PixelStep::Kernel::lanczos3;
        case CGInterpolationQuality::medium: return detail::PixelStep::Kernel::cubic;
        default: return detail::PixelStep::Kernel::linear;
    }
}

}  // namespace

CGContext::CGContext(std::uint8_t* data, std::vector<std::uint8_t> own, std::size_t width, std::size_t height,
                     std::size_t bytesPerRow, CGColorSpace space, CGImageAlphaInfo alphaInfo)
    : own_(std::move(own)), data_(data ? data : own_.data()), width_(width), height_(height),
      bytesPerRow_(bytesPerRow), space_(std::move(space)), alphaInfo_(alphaInfo) {}

std::shared_ptr<CGContext> CGContext::bitmap(void* data, std::size_t width, std::size_t height,
                                             std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                             std::optional<CGColorSpace> space, std::uint32_t bitmapInfo) {
    // Only 8 bits per component and a non-empty size are taken; any rejection answers null.
    if (!space || bitsPerComponent != 8 || width == 0 || height == 0) return nullptr;
    const auto info = static_cast<CGImageAlphaInfo>(bitmapInfo);
    std::size_t pixelBytes = 0;
    if (space->model() == CGColorSpaceModel::monochrome) {
        // Gray bitmaps take one byte per pixel and no alpha; RGB ones four bytes, with
        // premultiplied alpha or a skipped byte, first or last.
        if (info != CGImageAlphaInfo::none) return nullptr;
        pixelBytes = 1;
    } else {
        if (info != CGImageAlphaInfo::premultipliedLast && info != CGImageAlphaInfo::premultipliedFirst &&
            info != CGImageAlphaInfo::noneSkipLast && info != CGImageAlphaInfo::noneSkipFirst)
            return nullptr;
        pixelBytes = 4;
    }
    const ImageLimits limits = ImageLimits::current();
    // The size must pass the image limits, and width * height * 4 bytes must fit the decode
    // budget, counted in 64 bits.
    if (!limits.admits(width, height) || std::uint64_t{width} * height * 4 > limits.decodeBudget) return nullptr;
    // Zero row length means tightly packed; a given one shorter than width pixels is rejected, so
    // 100 RGB pixels need at least 400 bytes.
    if (bytesPerRow == 0) bytesPerRow = width * pixelBytes;
    if (bytesPerRow / pixelBytes < width) return nullptr;
    std::vector<std::uint8_t> own;
    // Owned memory starts zeroed: transparent when premultiplied, black otherwise.
    if (!data) own.assign(bytesPerRow * height, 0);
    return std::make_shared<CGContext>(static_cast<std::uint8_t*>(data), std::move(own), width, height, bytesPerRow,
                                       *space, info);
}

std::optional<CGContext::Span> CGContext::span(const CGRect& rect) const {
    const double values[] = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
    // Non-finite or huge coordinates cover nothing, which keeps the rounding and the later casts
    // to long in range.
    for (double v : values)
        if (!std::isfinite(v) || std::fabs(v) > 1e9) return std::nullopt;
    const double x0 = std::round(std::min(rect.origin.x, rect.origin.x + rect.size.width));
    const double x1 = std::round(std::max(rect.origin.x, rect.origin.x + rect.size.width));
    const double y0 = std::round(std::min(rect.origin.y, rect.origin.y + rect.size.height));
    const double y1 = std::round(std::max(rect.origin.y, rect.origin.y + rect.size.height));
    // Edges that round together give no span. Example: height_ 100 and y from 10 to 30 give
    // bottomRow 70 and height 20, so stored rows 70-89.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    // User space grows upwards; rows are stored top first.
    return Span{static_cast<long>(x0), static_cast<long>(static_cast<double>(height_) - y1),
                static_cast<long>(x1 - x0), static_cast<long>(y1 - y0)};
}

void CGContext::put(std::size_t x, std::size_t row, const std::uint8_t* s) {
    // s is a straight RGBA pixel; its alpha is scaled by the context alpha, clamped to 0...1.
    std::uint8_t* p = data_ + row * bytesPerRow_ + x * (space_.model() == CGColorSpaceModel::monochrome ? 1 : 4);
    const double sa = s[3] / 255.0 * std::clamp(alpha_, 0.0, 1.0);
    if (space_.model() == CGColorSpaceModel::monochrome) {
        // Gray takes a weighted sum of the source channels and blends it over the old byte; copy
        // mode drops the old value.
        const double grey = 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2];
        const double out = blendMode_ == CGBlendMode::copy ? grey * sa : grey * sa + p[0] * (1 - sa);
        p[0] = static_cast<std::uint8_t>(std::lround(std::clamp(out, 0.0, 255.0)));
        return;
    }
    std::uint8_t* c = alphaFirst(alphaInfo_) ? p + 1 : p;
    if (!premultiplied(alphaInfo_)) {
        // No alpha kept: the result is opaque colour; the skipped byte is left as it is.
        for (int i = 0; i < 3; ++i) {
            const double value = blendMode_ == CGBlendMode::copy ? s[i] * sa : s[i] * sa + c[i] * (1 - sa);
            c[i] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
        }
        return;
    }
    // Stored premultiplied: source over is then a sum.
    std::uint8_t& a = alphaFirst(alphaInfo_) ? p[0] : p[3];
    const double da = a / 255.0;
    // Premultiplied source over: colour s*sa + c*(1-sa) and alpha sa + da*(1-sa); copy keeps just
    // the source terms. Example: sa 0.5 over da 1 gives alpha 1, stored 255.
    const double outA = blendMode_ == CGBlendMode::copy ? sa : sa + da * (1 - sa);
    for (int i = 0; i < 3; ++i) {
        const double value = blendMode_ == CGBlendMode::copy ? s[i] * sa : s[i] * sa + c[i] * (1 - sa);
        c[i] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
    }
    a = static_cast<std::uint8_t>(std::lround(outA * 255.0));
}

bool CGContext::draw(const CGImage& image, const CGRect& rect) {
    const auto where = span(rect);
    if (!where) return true;  // nothing to cover
    const auto w = static_cast<std::uint32_t>(where->width), h = static_cast<std::uint32_t>(where->height);
    std::vector<std::uint8_t> pixels = image.straightRGBA();
    // The image is resampled only when the pixel span differs from its size; step holds
    // target/source ratios, so 100 wide drawn into 50 gives x 0.5.
    if (w != image.width() || h != image.height()) {
        detail::RGBARows rows(static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()),
                              pixels.data());
        detail::PixelStep step;
        step.x = static_cast<double>(w) / static_cast<double>(image.width());
        step.y = static_cast<double>(h) / static_cast<double>(image.height());
        step.kernel = kernelFor(quality_);
        step.width = w;
        step.height = h;
        detail::PixelRowsSink sink;
        try {
            ImageSource::render(rows, &step, 1, sink);
        } catch (const Error&) {
            // A resampling Error makes draw answer false with nothing drawn.
            return false;
        }
        pixels = sink.straightRGBA();
    }
    for (long r = 0; r < where->height; ++r) {
        const long row = where->bottomRow + r;
        // Pixels outside the bitmap are skipped one by one, so a partly visible image still draws
        // its visible part.
        if (row < 0 || row >= static_cast<long>(height_)) continue;
        for (long col = 0; col < where->width; ++col) {
            const long x = where->left + col;
            if (x < 0 || x >= static_cast<long>(width_)) continue;
            put(static_cast<std::size_t>(x), static_cast<std::size_t>(row),
                pixels.data() + (static_cast<std::size_t>(r) * w + static_cast<std::size_t>(col)) * 4);
        }
    }
    return true;
}

void CGContext::clear(const CGRect& rect) {
    const auto where = span(rect);
    if (!where) return;
    const std::size_t pixelBytes = space_.model() == CGColorSpaceModel::monochrome ? 1 : 4;
    // Rows and columns are clipped to the bitmap before zeroing; an empty overlap writes nothing.
    for (long r = std::max(0L, where->bottomRow); r < std::min<long>(static_cast<long>(height_), where->bottomRow + where->height); ++r) {
        const long left = std::max(0L, where->left);
        const long right = std::min<long>(static_cast<long>(width_), where->left + where->width);
        if (right > left)
            std::memset(data_ + static_cast<std::size_t>(r) * bytesPerRow_ + static_cast<std::size_t>(left) * pixelBytes, 0,
                        static_cast<std::size_t>(right - left) * pixelBytes);
    }
}

std::shared_ptr<CGImage> CGContext::makeImage() const {
    // Copies every row including any padding past width, so the image gets its own bytes rather
    // than the context's.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(data_, data_ + bytesPerRow_ * height_);
    const bool grey = space_.model() == CGColorSpaceModel::monochrome;
    return CGImage::create(width_, height_, grey ? 8 : 32, bytesPerRow_, space_, alphaInfo_, std::move(bytes));
}

}  // namespace sys
