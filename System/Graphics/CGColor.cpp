/*
 * Builds colours as a space plus components with alpha last, and converts them between spaces by
 * going through linear sRGB: the source space decodes to it and the target space encodes from it.
 */
#include "System/Graphics/CGColor.h"

#include <algorithm>

namespace sys {

std::optional<CGColor> CGColor::create(const CGColorSpace& space, std::vector<CGFloat> components) {
    // The count must be the space's colour components plus alpha: 4 for RGB, 2 for gray.
    if (components.size() != space.numberOfComponents() + 1) return std::nullopt;
    return CGColor(space, std::move(components));
}

CGColor CGColor::srgb(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return CGColor(*CGColorSpace::named(CGColorSpace::sRGB), {red, green, blue, alpha});
}

CGColor CGColor::gray(CGFloat gray, CGFloat alpha) {
    return CGColor(*CGColorSpace::named(CGColorSpace::genericGrayGamma2_2), {gray, alpha});
}

CGColor CGColor::black() { return gray(0, 1); }
CGColor CGColor::white() { return gray(1, 1); }
CGColor CGColor::clear() { return gray(0, 0); }

CGColor CGColor::copyWithAlpha(CGFloat alpha) const {
    CGColor copy = *this;
    copy.components_.back() = alpha;
    return copy;
}

std::optional<CGColor> CGColor::converted(const CGColorSpace& space) const {
    if (space == space_) return *this;
    const auto linear = space_.toLinearSRGB(components_.data());
    const auto own = space.fromLinearSRGB(linear);
    // fromLinearSRGB always fills three values; only the first numberOfComponents belong to the
    // target space, so gray keeps one. Alpha is carried over clamped to 0...1.
    std::vector<CGFloat> components(own.begin(), own.begin() + static_cast<long>(space.numberOfComponents()));
    components.push_back(std::clamp(alpha(), CGFloat(0), CGFloat(1)));
    return CGColor(space, std::move(components));
}

}  // namespace sys
