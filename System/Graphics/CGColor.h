#pragma once

#include <optional>
#include <vector>

#include "System/Graphics/CGColorSpace.h"
#include "System/Graphics/Geometry.h"

namespace sys {

// A colour as drawing code takes it: a colour space and its components, alpha last. Value
// type.
class CGColor {
public:
    // nullopt unless `components` holds the space's components plus alpha.
    static std::optional<CGColor> create(const CGColorSpace& space, std::vector<CGFloat> components);
    // The platform's CGColor(srgbRed:green:blue:alpha:) and CGColor(gray:alpha:).
    static CGColor srgb(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static CGColor gray(CGFloat gray, CGFloat alpha);
    // The constant colours, in gray gamma 2.2.
    static CGColor black();
    static CGColor white();
    static CGColor clear();

    const CGColorSpace& colorSpace() const { return space_; }
    const std::vector<CGFloat>& components() const { return components_; }
    std::size_t numberOfComponents() const { return components_.size(); }
    CGFloat alpha() const { return components_.back(); }
    CGColor copyWithAlpha(CGFloat alpha) const;
    // The same colour in another space (components clamped to 0...1 unless that space is
    // extended); the colour itself when the space is its own.
    std::optional<CGColor> converted(const CGColorSpace& space) const;

    bool operator==(const CGColor& other) const {
        return space_ == other.space_ && components_ == other.components_;
    }

private:
    CGColor(CGColorSpace space, std::vector<CGFloat> components)
        : space_(std::move(space)), components_(std::move(components)) {}

    CGColorSpace space_;
    std::vector<CGFloat> components_;
};

}  // namespace sys
