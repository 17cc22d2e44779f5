#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "System/Graphics/CGImage.h"
#include "System/Graphics/Geometry.h"

namespace sys {

// A scale and a move, as Core Image's affine transforms that this layer draws.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static CGAffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
};

// A picture for the filters: straight RGBA, 8 bits a sample, held whole in memory, with an
// extent (its rectangle in working space). Each operation makes a new image at once, on the
// CPU; the pixel work is the codec module's (libvips). Immutable; safe to share.
class CIImage {
public:
    // Null when the picture is null or empty.
    static std::shared_ptr<CIImage> fromCGImage(const CGImage& image);
    // The source's picture, upright, decoded straight into a CIImage (what going through a
    // CGImage gives, without its premultiplied copy). Null when it cannot be decoded within
    // the image limits.
    static std::shared_ptr<CIImage> fromSource(const ImageSource& source);
    static std::shared_ptr<CIImage> fromRGBA(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba,
                                             CGPoint origin = {});

    const CGRect& extent() const { return extent_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }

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
    std::uint32_t width_, height_;
    std::vector<std::uint8_t> rgba_;
    CGRect extent_;
};

}  // namespace sys
