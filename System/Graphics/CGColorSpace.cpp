/*
 * Describes the supported colour spaces by a model, a transfer curve and two flags, and converts
 * their components to and from linear-light sRGB. decode and encode apply the curve per component;
 * toLinearSRGB and fromLinearSRGB wrap them, adding the Display P3 matrices for wide-gamut spaces
 * and a luminance step for gray. The constructor is private, so named and the two device factories
 * build every space, and equality compares names alone.
 */
#include "System/Graphics/CGColorSpace.h"

#include <algorithm>
#include <cmath>

namespace sys {

namespace {

// Linear Display P3 to linear sRGB and back (both D65).
constexpr CGFloat p3ToSRGB[3][3] = {{1.2249401, -0.2249404, 0.0},
                                    {-0.0420569, 1.0420571, 0.0},
                                    {-0.0196376, -0.0786361, 1.0982735}};
constexpr CGFloat sRGBToP3[3][3] = {{0.8224621, 0.1775380, 0.0},
                                    {0.0331941, 0.9668058, 0.0},
                                    {0.0170827, 0.0723974, 0.9105199}};

std::array<CGFloat, 3> multiply(const CGFloat (&m)[3][3], const std::array<CGFloat, 3>& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

}  // namespace

std::optional<CGColorSpace> CGColorSpace::named(std::string_view name) {
    using M = CGColorSpaceModel;
    // The flags after the curve are wideGamut then extended: only displayP3 is wide-gamut and only
    // extendedSRGB is extended.
    if (name == sRGB) return CGColorSpace(sRGB, M::rgb, Curve::srgb, false, false);
    if (name == extendedSRGB) return CGColorSpace(extendedSRGB, M::rgb, Curve::srgb, false, true);
    if (name == linearSRGB) return CGColorSpace(linearSRGB, M::rgb, Curve::linear, false, false);
    if (name == displayP3) return CGColorSpace(displayP3, M::rgb, Curve::srgb, true, false);
    if (name == genericGrayGamma2_2)
        return CGColorSpace(genericGrayGamma2_2, M::monochrome, Curve::gamma22, false, false);
    if (name == deviceRGBName) return deviceRGB();
    if (name == deviceGrayName) return deviceGray();
    return std::nullopt;
}

CGColorSpace CGColorSpace::deviceRGB() {
    return CGColorSpace(deviceRGBName, CGColorSpaceModel::rgb, Curve::srgb, false, false);
}

CGColorSpace CGColorSpace::deviceGray() {
    return CGColorSpace(deviceGrayName, CGColorSpaceModel::monochrome, Curve::gamma22, false, false);
}

CGFloat CGColorSpace::decode(CGFloat value) const {
    // Extended values below zero mirror the curve.
    const CGFloat magnitude = std::fabs(value);
    CGFloat linear = magnitude;
    switch (curve_) {
        case Curve::linear: break;
        case Curve::gamma22: linear = std::pow(magnitude, 2.2); break;
        case Curve::srgb:
            // Example with the sRGB curve: 0.5 decodes to ((0.5 + 0.055) / 1.055)^2.4, about
            // 0.214; values up to 0.04045 take the straight segment instead.
            linear = magnitude <= 0.04045 ? magnitude / 12.92 : std::pow((magnitude + 0.055) / 1.055, 2.4);
            break;
    }
    // copysign restores the sign, so -0.5 decodes to about -0.214.
    return std::copysign(linear, value);
}

CGFloat CGColorSpace::encode(CGFloat value) const {
    // Non-extended spaces clamp before the curve, so 1.3 encodes as 1 and -0.2 as 0; extended ones
    // keep both.
    if (!extended_) value = std::clamp(value, CGFloat(0), CGFloat(1));
    const CGFloat magnitude = std::fabs(value);
    CGFloat encoded = magnitude;
    switch (curve_) {
        case Curve::linear: break;
        case Curve::gamma22: encoded = std::pow(magnitude, 1 / 2.2); break;
        case Curve::srgb:
            encoded = magnitude <= 0.0031308 ? magnitude * 12.92 : 1.055 * std::pow(magnitude, 1 / 2.4) - 0.055;
            break;
    }
    // White stays exactly 1 through the curves' rounding, so it reads back as 255.
    if (std::fabs(encoded - 1) < 1e-12) encoded = 1;
    return std::copysign(encoded, value);
}

std::array<CGFloat, 3> CGColorSpace::toLinearSRGB(const CGFloat* components) const {
    if (model_ == CGColorSpaceModel::monochrome) {
        // A gray space reads only components[0] and spreads it over all three primaries.
        const CGFloat gray = decode(components[0]);
        return {gray, gray, gray};
    }
    std::array<CGFloat, 3> linear{decode(components[0]), decode(components[1]), decode(components[2])};
    return wideGamut_ ? multiply(p3ToSRGB, linear) : linear;
}

std::array<CGFloat, 3> CGColorSpace::fromLinearSRGB(const std::array<CGFloat, 3>& linear) const {
    if (model_ == CGColorSpaceModel::monochrome) {
        // Luminance of the sRGB primaries.
        const CGFloat y = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
        // Only the first slot is meaningful for gray; the zeros just fill the array.
        return {encode(y), 0, 0};
    }
    // For Display P3 the linear sRGB values are first moved to P3 primaries, then each is encoded.
    const auto own = wideGamut_ ? multiply(sRGBToP3, linear) : linear;
    return {encode(own[0]), encode(own[1]), encode(own[2])};
}

}  // namespace sys
