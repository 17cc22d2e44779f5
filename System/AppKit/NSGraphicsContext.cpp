/*
 * Keeps a current drawing context for each thread, and a stack of saved contexts paired with their
 * interpolation quality. It also draws images into a context's bitmap. saveGraphicsState pushes
 * the current context and its quality. restoreGraphicsState pops them, applies the quality again
 * and makes that context current. draw turns the asked-for part of a picture from points into
 * pixels and crops it. It then clears the destination or blends the picture in with the operation
 * and opacity, and resets the blend mode and alpha afterwards.
 */
#include "System/AppKit/NSGraphicsContext.h"

#include <vector>

#include "System/AppKit/NSBitmapImageRep.h"

namespace sys {

namespace {

struct ThreadState {
    std::shared_ptr<NSGraphicsContext> current;
    std::vector<std::pair<std::shared_ptr<NSGraphicsContext>, CGInterpolationQuality>> saved;
};

ThreadState& state() {
    thread_local ThreadState instance;
    return instance;
}

}  // namespace

std::shared_ptr<NSGraphicsContext> NSGraphicsContext::current() { return state().current; }

void NSGraphicsContext::setCurrent(std::shared_ptr<NSGraphicsContext> context) { state().current = std::move(context); }

void NSGraphicsContext::saveGraphicsState() {
    auto& s = state();
    // A null current context is saved with the default quality, so a later restore can put null
    // back.
    s.saved.emplace_back(s.current, s.current ? s.current->context_->interpolationQuality()
                                              : CGInterpolationQuality::defaultQuality);
}

void NSGraphicsContext::restoreGraphicsState() {
    auto& s = state();
    // A restore with nothing saved does nothing.
    if (s.saved.empty()) return;
    auto [context, quality] = s.saved.back();
    s.saved.pop_back();
    // The quality goes back onto the context before it becomes current again; a null context has
    // no quality to restore.
    if (context) context->context_->setInterpolationQuality(quality);
    s.current = std::move(context);
}

bool NSGraphicsContext::draw(const CGImage& image, CGSize points, const CGRect& in, const CGRect& from,
                             NSCompositingOperation op, CGFloat fraction) {
    const CGImage* picture = &image;
    std::shared_ptr<CGImage> part;
    // Cropping happens only for a non-zero source rectangle and a picture with a positive size in
    // points; otherwise the whole picture is drawn.
    if (from != CGRect{} && points.width > 0 && points.height > 0) {
        // Points to pixels, and the origin from the bottom left to the top left.
        const double sx = static_cast<double>(image.width()) / points.width;
        const double sy = static_cast<double>(image.height()) / points.height;
        // Example: a 200 by 100 pixel picture of 100 by 50 points gives sx = sy = 2. from
        // {{10,5},{20,10}} then becomes x 20, y (50-5-10)*2 = 70, width 40, height 20.
        const CGRect pixels{{from.origin.x * sx, (points.height - from.origin.y - from.size.height) * sy},
                            {from.size.width * sx, from.size.height * sy}};
        part = image.cropping(pixels);
        if (!part) return true;  // nothing of the picture to draw
        picture = part.get();
    }
    // clear ignores the picture and fraction and only wipes `in`. It runs after cropping, so an
    // empty crop returns before anything is cleared.
    if (op == NSCompositingOperation::clear) {
        context_->clear(in);
        return true;
    }
    context_->setBlendMode(op == NSCompositingOperation::copy ? CGBlendMode::copy : CGBlendMode::normal);
    context_->setAlpha(fraction);
    const bool drawn = context_->draw(*picture, in);
    // Reset so that later drawing in this context starts from normal blending at full opacity.
    context_->setBlendMode(CGBlendMode::normal);
    context_->setAlpha(1.0);
    return drawn;
}

std::shared_ptr<NSGraphicsContext> NSGraphicsContext::withBitmapImageRep(const NSBitmapImageRep& bitmap) {
    auto pixels = bitmap.pixels();
    // A bitmap without pixels of its own gives no context.
    return pixels ? std::make_shared<NSGraphicsContext>(std::move(pixels)) : nullptr;
}

}  // namespace sys
