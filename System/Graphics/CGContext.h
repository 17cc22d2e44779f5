#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "System/Graphics/CGColorSpace.h"
#include "System/Graphics/CGImage.h"
#include "System/Graphics/Geometry.h"

namespace sys {

// How pictures drawn at another size are resampled (the platform's values).
enum class CGInterpolationQuality : int { defaultQuality = 0, none = 1, low = 2, high = 3, medium = 4 };

// How drawn pixels meet those below: over them, or in their place.
enum class CGBlendMode { normal, copy };

// A bitmap to draw pictures into, on the CPU. Its user space has the origin at the bottom
// left and y growing upwards, as the platform's. Not thread-safe: one thread draws at a time.
class CGContext {
public:
    // 8 bits a component: grey (one byte a pixel, no alpha) or RGB (four bytes: alpha
    // premultiplied first or last, or a skipped byte first or last), `bitmapInfo` being the
    // alpha info's raw value. `data` is the caller's memory, which must outlive the context,
    // or null for memory the context allocates (zero-filled). bytesPerRow 0 means packed.
    // Null for any other layout, or a bitmap larger than the image limits allow.
    static std::shared_ptr<CGContext> bitmap(void* data, std::size_t width, std::size_t height,
                                             std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                             std::optional<CGColorSpace> space, std::uint32_t bitmapInfo);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    const CGColorSpace& colorSpace() const { return space_; }
    CGImageAlphaInfo alphaInfo() const { return alphaInfo_; }

    CGInterpolationQuality interpolationQuality() const { return quality_; }
    void setInterpolationQuality(CGInterpolationQuality quality) { quality_ = quality; }
    void setBlendMode(CGBlendMode mode) { blendMode_ = mode; }
    CGBlendMode blendMode() const { return blendMode_; }
    // Multiplies the alpha of everything drawn, 0 to 1.
    void setAlpha(CGFloat alpha) { alpha_ = alpha; }

    // Draws the picture scaled into `rect` (user space), cut to the bitmap. False when the
    // picture could not be resampled within the image limits; nothing is drawn then.
    bool draw(const CGImage& image, const CGRect& rect);
    // Makes every pixel of `rect` transparent (black in a bitmap without alpha).
    void clear(const CGRect& rect);

    // A copy of the bitmap as it is now.
    std::shared_ptr<CGImage> makeImage() const;

    CGContext(std::uint8_t* data, std::vector<std::uint8_t> own, std::size_t width, std::size_t height,
              std::size_t bytesPerRow, CGColorSpace space, CGImageAlphaInfo alphaInfo);

private:
    struct Span {
        long left, bottomRow, width, height;  // in pixels; bottomRow counts from the top
    };
    std::optional<Span> span(const CGRect& rect) const;
    void put(std::size_t x, std::size_t row, const std::uint8_t* straight);

    std::vector<std::uint8_t> own_;
    std::uint8_t* data_;
    std::size_t width_, height_, bytesPerRow_;
    CGColorSpace space_;
    CGImageAlphaInfo alphaInfo_;
    CGInterpolationQuality quality_ = CGInterpolationQuality::defaultQuality;
    CGBlendMode blendMode_ = CGBlendMode::normal;
    CGFloat alpha_ = 1.0;
};

}  // namespace sys
