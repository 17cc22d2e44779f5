#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "System/Graphics/CGImage.h"
#include "System/Graphics/Geometry.h"

namespace sys::detail {
struct PixelStep;
}

namespace sys {

// A scale and a move, as Core Image's affine transforms that this layer draws.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static CGAffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
};

// A picture for the filters: straight RGBA, 8 bits a sample, held whole in memory, with an
// extent (its rectangle in working space). Each operation makes a new image at once, on the
// CPU; the pixel work is the codec module's (libvips). Immutable; safe to share.
//
// An image of a checked source is decoded when its pixels are first read, and the resizes,
// blurs and inverts made of it before then join that decode: one pass over the file, and
// the full-size picture never held as RGBA when only a smaller one is wanted.
class CIImage {
public:
    // Null when the picture is null or empty.
    static std::shared_ptr<CIImage> fromCGImage(const CGImage& image);
    // The source's picture, upright, decoded straight into a CIImage (what going through a
    // CGImage gives, without its premultiplied copy). Null when it cannot be decoded within
    // the image limits.
    static std::shared_ptr<CIImage> fromSource(const ImageSource& source);
    // The same, keeping the source to decode it later where it has been validated already.
    static std::shared_ptr<CIImage> fromSource(std::shared_ptr<const ImageSource> source);
    static std::shared_ptr<CIImage> fromRGBA(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba,
                                             CGPoint origin = {});

    const CGRect& extent() const { return extent_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // Decoded here for an image not decoded yet; a picture that can no longer be decoded (its
    // file changed since it was checked) reads as transparent.
    const std::vector<std::uint8_t>& rgba() const;

    // The step's result (width by height) as an image decoded later with the step, when this
    // image is itself still to be decoded; null when it is decoded already.
    std::shared_ptr<CIImage> deferring(const detail::PixelStep& step, std::uint32_t width, std::uint32_t height) const;

    // Scales (and moves) the picture, resampled with Lanczos; the receiver itself for a
    // transform that turns or shears, or a size that cannot be a bitmap.
    std::shared_ptr<CIImage> transformed(const CGAffineTransform& transform) const;
    // Turned and mirrored as the EXIF orientation (1 to 8) says a picture is shown; its
    // extent starts at the origin. The receiver for any other value.
    std::shared_ptr<CIImage> oriented(int orientation) const;
    // Samples are kept straight: nothing to undo.
    std::shared_ptr<CIImage> unpremultiplyingAlpha() const;
    // Alpha made one inside `rect` (working space).
    std::shared_ptr<CIImage> settingAlphaOne(const CGRect& rect) const;

    // The part inside `rect` as a CGImage (transparent where the picture does not reach);
    // null for an empty or unbounded rectangle.
    std::shared_ptr<CGImage> render(const CGRect& rect) const;

    CIImage(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba, CGPoint origin);

private:
    struct Pixels;
    CIImage(std::uint32_t width, std::uint32_t height, std::shared_ptr<Pixels> pixels, CGPoint origin);

    std::uint32_t width_, height_;
    // Shared between copies: decoded at most once.
    std::shared_ptr<Pixels> pixels_;
    CGRect extent_;
};

}  // namespace sys
