#pragma once

#include <memory>

#include "System/Graphics/CGContext.h"

namespace sys {

class NSBitmapImageRep;

// How images drawn at another size are resampled (the platform's values).
enum class NSImageInterpolation : int { defaultInterpolation = 0, none = 1, low = 2, high = 3, medium = 4 };

// How drawn pixels meet those below (the platform's values).
enum class NSCompositingOperation : int { clear = 0, copy = 1, sourceOver = 2 };

// The drawing destination of the calling thread: a bitmap context with the image
// interpolation setting. Each thread has its own current context and state stack.
class NSGraphicsContext {
public:
    // Null on a thread that is not drawing.
    static std::shared_ptr<NSGraphicsContext> current();
    static void setCurrent(std::shared_ptr<NSGraphicsContext> context);
    // Keeps the current context (and its settings) to put back with restoreGraphicsState().
    static void saveGraphicsState();
    static void restoreGraphicsState();

    // A context drawing into the bitmap's own pixels; null for a bitmap made from encoded bytes.
    static std::shared_ptr<NSGraphicsContext> withBitmapImageRep(const NSBitmapImageRep& bitmap);

    explicit NSGraphicsContext(std::shared_ptr<CGContext> context) : context_(std::move(context)) {}

    CGContext& cgContext() const { return *context_; }
    NSImageInterpolation imageInterpolation() const {
        return static_cast<NSImageInterpolation>(context_->interpolationQuality());
    }
    void setImageInterpolation(NSImageInterpolation value) {
        context_->setInterpolationQuality(static_cast<CGInterpolationQuality>(value));
    }

    // Draws the part `from` of a picture whose size in points is `points` (the zero
    // rectangle: all of it; origin at the bottom left) into `in`. False when the picture
    // could not be resampled; nothing is drawn then.
    bool draw(const CGImage& image, CGSize points, const CGRect& in, const CGRect& from, NSCompositingOperation op,
              CGFloat fraction);

private:
    std::shared_ptr<CGContext> context_;
};

}  // namespace sys
