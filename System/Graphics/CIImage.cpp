/*
 * Holds pictures as straight RGBA, rows top first, in a Pixels block that several images can
 * share. A block may still be undecoded, holding a validated ImageSource and the steps to run on
 * it. rgba() decodes on first use under the block's mutex and then drops the source, so every
 * image sharing that block reuses one decode. deferring copies an undecoded block and adds a step
 * to the copy, and transformed and CIFilter fall back to decoded pixels when it refuses. render
 * maps a working-space rectangle, with y growing upwards, onto the stored rows and gives a
 * premultiplied CGImage.
 */
#include "System/Graphics/CIImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "System/Foundation/Error.h"
#include "System/Graphics/ImageLimits.h"
#include "System/Graphics/ImageSource.h"
#include "System/Graphics/detail/PixelRows.h"

namespace sys {

// One block of pixels that images can share; the mutex guards decoding.
struct CIImage::Pixels {
    std::mutex mutex;
    std::vector<std::uint8_t> rgba;
    // Until decoded: the source and the steps to run on it.
    std::shared_ptr<const ImageSource> source;
    std::vector<detail::PixelStep> steps;
};

// Takes pixels that are already decoded; fromRGBA is where the size is checked.
CIImage::CIImage(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba, CGPoint origin)
    : width_(width), height_(height), pixels_(std::make_shared<Pixels>()),
      extent_{origin, {static_cast<CGFloat>(width), static_cast<CGFloat>(height)}} {
    pixels_->rgba = std::move(rgba);
}

// Shares an existing block, decoded or not, with another image.
CIImage::CIImage(std::uint32_t width, std::uint32_t height, std::shared_ptr<Pixels> pixels, CGPoint origin)
    : width_(width), height_(height), pixels_(std::move(pixels)),
      extent_{origin, {static_cast<CGFloat>(width), static_cast<CGFloat>(height)}} {}

const std::vector<std::uint8_t>& CIImage::rgba() const {
    Pixels& pixels = *pixels_;
    std::lock_guard lock(pixels.mutex);
    // The first call on a block with a pending source decodes it.
    if (pixels.source) {
        detail::PixelRowsSink sink;
        try {
            pixels.source->render(pixels.steps.data(), pixels.steps.size(), sink);
            // The decode is kept only if it has the size this image promised.
            if (sink.width() == width_ && sink.height() == height_) pixels.rgba = sink.takeStraightRGBA();
        } catch (const Error&) {
        }
        const std::size_t size = std::size_t{width_} * height_ * 4;
        // After a failed decode or a size mismatch, the image becomes transparent black of the
        // promised size. From here on the buffer always holds width * height * 4 bytes.
        if (pixels.rgba.size() != size) pixels.rgba.assign(size, 0);
        // Dropping the source marks the block as decoded, so later calls go straight to the
        // return.
        pixels.source.reset();
        pixels.steps.clear();
    }
    // Never changed once decoded, so the reference stays good without the lock.
    return pixels.rgba;
}

std::shared_ptr<CIImage> CIImage::deferring(const detail::PixelStep& step, std::uint32_t width,
                                            std::uint32_t height) const {
    auto pixels = std::make_shared<Pixels>();
    {
        std::lock_guard lock(pixels_->mutex);
        // An already decoded block gives null, so the caller steps the decoded pixels instead.
        if (!pixels_->source) return nullptr;
        pixels->source = pixels_->source;
        pixels->steps = pixels_->steps;
    }
    // The step is added to the copy, so this image's own pending steps stay as they were.
    pixels->steps.push_back(step);
    // Sizes past the limits are refused now, as the decoded picture's step would refuse them.
    try {
        // Runs the source's limit check on the whole step chain without decoding.
        pixels->source->checkRender(pixels->steps.data(), pixels->steps.size());
    } catch (const Error&) {
        return nullptr;
    }
    // The new image reports the width and height the caller gave, and keeps this image's extent
    // origin.
    return std::shared_ptr<CIImage>(new CIImage(width, height, std::move(pixels), extent_.origin));
}

std::shared_ptr<CIImage> CIImage::fromRGBA(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba,
                                           CGPoint origin) {
    // A zero size, or a buffer that is not exactly width * height * 4 bytes, gives null.
    if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) return nullptr;
    return std::make_shared<CIImage>(width, height, std::move(rgba), origin);
}

std::shared_ptr<CIImage> CIImage::fromCGImage(const CGImage& image) {
    // straightRGBA unpremultiplies, so the new image holds straight colour.
    return fromRGBA(static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()),
                    image.straightRGBA());
}

std::shared_ptr<CIImage> CIImage::fromSource(std::shared_ptr<const ImageSource> source) {
    if (!source) return nullptr;
    // Only a source known to decode may wait: a damaged one must give no image now.
    if (!source->isValidated()) return fromSource(*source);
    const std::uint32_t width = source->orientedPixelWidth(), height = source->orientedPixelHeight();
    try {
        // The source's limits are checked now, before the decode is put off.
        source->checkRender(nullptr, 0);
    } catch (const Error&) {
        return nullptr;
    }
    // A source with zero size in either direction gives null.
    if (width == 0 || height == 0) return nullptr;
    auto pixels = std::make_shared<Pixels>();
    pixels->source = std::move(source);
    return std::shared_ptr<CIImage>(new CIImage(width, height, std::move(pixels), CGPoint{}));
}

// Decodes at once with no steps; any Error becomes null.
std::shared_ptr<CIImage> CIImage::fromSource(const ImageSource& source) {
    detail::PixelRowsSink sink;
    try {
        source.render(nullptr, 0, sink);
    } catch (const Error&) {
        return nullptr;
    }
    return fromRGBA(sink.width(), sink.height(), sink.takeStraightRGBA());
}

std::shared_ptr<CIImage> CIImage::transformed(const CGAffineTransform& t) const {
    auto self = std::make_shared<CIImage>(*this);
    // Only positive, finite, axis-aligned scales are applied. Rotation, shear, flips and
    // non-finite values return an unchanged copy, and tx and ty are ignored as well.
    if (t.b != 0 || t.c != 0 || !(t.a > 0) || !(t.d > 0) || !std::isfinite(t.a) || !std::isfinite(t.d)) return self;
    const double w = std::round(width_ * t.a), h = std::round(height_ * t.d);
    const ImageLimits limits = ImageLimits::current();
    // Sizes that round below one pixel or go past the limits also return the unchanged copy.
    if (w < 1 || h < 1 || !limits.admits(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h))) return self;
    // The origin is scaled and then moved: (10, 20) under a 2x scale with tx 5 lands at (25, 40).
    const CGPoint origin{extent_.origin.x * t.a + t.tx, extent_.origin.y * t.d + t.ty};
    // When the size does not change, the pixels are shared and only the origin moves. This covers
    // a pure translation, and also width 3 at scale 1.1, which rounds back to 3.
    if (w == width_ && h == height_) return std::shared_ptr<CIImage>(new CIImage(width_, height_, pixels_, origin));
    detail::PixelStep step;
    step.x = t.a;
    step.y = t.d;
    step.width = static_cast<std::uint32_t>(w);
    step.height = static_cast<std::uint32_t>(h);
    // deferring keeps this image's origin, so the new origin is set afterwards.
    if (auto later = deferring(step, step.width, step.height)) {
        later->extent_.origin = origin;
        return later;
    }
    detail::RGBARows rows(width_, height_, rgba().data());
    detail::PixelRowsSink sink;
    try {
        ImageSource::render(rows, &step, 1, sink);
    } catch (const Error&) {
        // A failed resample also returns the unchanged copy.
        return self;
    }
    return std::make_shared<CIImage>(step.width, step.height, sink.takeStraightRGBA(), origin);
}

std::shared_ptr<CIImage> CIImage::oriented(int orientation) const {
    // Orientation values outside 1 to 8 return an unchanged copy.
    if (orientation < 1 || orientation > 8) return std::make_shared<CIImage>(*this);
    // Orientations 5 to 8 swap width and height.
    const bool quarter = orientation >= 5;
    const std::uint32_t w = quarter ? height_ : width_, h = quarter ? width_ : height_;
    const long W = width_, H = height_;
    const auto& rgba = this->rgba();
    std::vector<std::uint8_t> out(rgba.size());
    for (long y = 0; y < static_cast<long>(h); ++y)
        for (long x = 0; x < static_cast<long>(w); ++x) {
            // Where the shown pixel (x, y) is stored.
            long sx = x, sy = y;
            // For orientation 6, a 4x2 picture becomes 2x4, and the shown pixel (0, 0) reads the
            // stored bottom-left pixel (0, 1): the picture turned a quarter clockwise.
            switch (orientation) {
                case 2: sx = W - 1 - x; break;
                case 3: sx = W - 1 - x; sy = H - 1 - y; break;
                case 4: sy = H - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = H - 1 - x; break;
                case 7: sx = W - 1 - y; sy = H - 1 - x; break;
                case 8: sx = W - 1 - y; sy = x; break;
                default: break;
            }
            std::memcpy(out.data() + (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4,
                        rgba.data() + (static_cast<std::size_t>(sy) * width_ + static_cast<std::size_t>(sx)) * 4, 4);
        }
    // The oriented image's origin is reset to zero.
    return std::make_shared<CIImage>(w, h, std::move(out), CGPoint{});
}

// The pixels are already held straight, so this returns an unchanged copy.
std::shared_ptr<CIImage> CIImage::unpremultiplyingAlpha() const { return std::make_shared<CIImage>(*this); }

std::shared_ptr<CIImage> CIImage::settingAlphaOne(const CGRect& rect) const {
    std::vector<std::uint8_t> out = rgba();
    for (std::uint32_t row = 0; row < height_; ++row) {
        // Working space grows upwards; rows are stored top first.
        const double y = extent_.origin.y + (height_ - 1 - row) + 0.5;
        // Both edges of the rectangle count as inside.
        if (y < rect.origin.y || y > rect.origin.y + rect.size.height) continue;
        for (std::uint32_t col = 0; col < width_; ++col) {
            const double x = extent_.origin.x + col + 0.5;
            if (x >= rect.origin.x && x <= rect.origin.x + rect.size.width)
                out[(std::size_t{row} * width_ + col) * 4 + 3] = 255;
        }
    }
    return std::make_shared<CIImage>(width_, height_, std::move(out), extent_.origin);
}

std::shared_ptr<CGImage> CIImage::render(const CGRect& rect) const {
    const double values[] = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
    for (double v : values)
        if (!std::isfinite(v)) return nullptr;
    // Only the size is rounded; each pixel's position is rounded separately below.
    const double w = std::round(rect.size.width), h = std::round(rect.size.height);
    const ImageLimits limits = ImageLimits::current();
    if (w < 1 || h < 1 || !limits.admits(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h))) return nullptr;
    const auto outW = static_cast<std::size_t>(w), outH = static_cast<std::size_t>(h);
    // Zero-filled, so any part of the rectangle outside the extent stays transparent.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(outW * outH * 4, 0);
    const auto& rgba = this->rgba();
    for (std::size_t row = 0; row < outH; ++row) {
        // Row `row` of the output (from the top) in working space, then in the picture.
        const long y = std::lround(rect.origin.y + h - 1 - static_cast<double>(row) - extent_.origin.y);
        const long srcRow = static_cast<long>(height_) - 1 - y;
        if (srcRow < 0 || srcRow >= static_cast<long>(height_)) continue;
        for (std::size_t col = 0; col < outW; ++col) {
            const long x = std::lround(rect.origin.x + static_cast<double>(col) - extent_.origin.x);
            if (x < 0 || x >= static_cast<long>(width_)) continue;
            const std::uint8_t* s = rgba.data() + (static_cast<std::size_t>(srcRow) * width_ + static_cast<std::size_t>(x)) * 4;
            std::uint8_t* d = bytes->data() + (row * outW + col) * 4;
            // Kept premultiplied, as pictures made here are.
            for (int i = 0; i < 3; ++i) d[i] = static_cast<std::uint8_t>((s[i] * s[3] + 127) / 255);
            d[3] = s[3];
        }
    }
    // create checks the layout again; the buffer holds exactly outW * outH * 4 bytes.
    return CGImage::create(outW, outH, 32, outW * 4, CGColorSpace::deviceRGB(), CGImageAlphaInfo::premultipliedLast,
                           std::move(bytes));
}

}  // namespace sys
