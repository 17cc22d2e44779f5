#pragma once

#include "System/Graphics/CGColorSpace.h"

namespace sys {

// AppKit's face of a colour space: the named spaces colours are made in and converted to.
// Value type; equal when the underlying spaces are.
class NSColorSpace {
public:
    explicit NSColorSpace(CGColorSpace space) : space_(std::move(space)) {}

    static NSColorSpace sRGB();
    static NSColorSpace extendedSRGB();
    static NSColorSpace displayP3();
    static NSColorSpace genericGamma22Gray();
    static NSColorSpace deviceRGB();
    static NSColorSpace deviceGray();

    const CGColorSpace& cgColorSpace() const { return space_; }
    CGColorSpaceModel colorSpaceModel() const { return space_.model(); }
    std::size_t numberOfColorComponents() const { return space_.numberOfComponents(); }

    bool operator==(const NSColorSpace& other) const { return space_ == other.space_; }

private:
    CGColorSpace space_;
};

}  // namespace sys
