#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "System/Graphics/Geometry.h"

namespace sys {

enum class CGColorSpaceModel { monochrome, rgb };

// A colour space: how a colour's components (alpha not counted) map to light. Spaces are
// told apart by name; the device spaces are the screen's, taken here as sRGB and gray
// gamma 2.2 since no colour profile is read. Value type.
class CGColorSpace {
public:
    // The platform's names.
    static constexpr const char* sRGB = "kCGColorSpaceSRGB";
    static constexpr const char* extendedSRGB = "kCGColorSpaceExtendedSRGB";
    static constexpr const char* linearSRGB = "kCGColorSpaceLinearSRGB";
    static constexpr const char* displayP3 = "kCGColorSpaceDisplayP3";
    static constexpr const char* genericGrayGamma2_2 = "kCGColorSpaceGenericGrayGamma2_2";
    static constexpr const char* deviceRGBName = "kCGColorSpaceDeviceRGB";
    static constexpr const char* deviceGrayName = "kCGColorSpaceDeviceGray";

    // nullopt for a name this layer does not know.
    static std::optional<CGColorSpace> named(std::string_view name);
    static CGColorSpace deviceRGB();
    static CGColorSpace deviceGray();

    const std::string& name() const { return name_; }
    CGColorSpaceModel model() const { return model_; }
    // Colour components, alpha not counted: 3 for RGB, 1 for gray.
    std::size_t numberOfComponents() const { return model_ == CGColorSpaceModel::rgb ? 3 : 1; }
    // Extended spaces keep values outside 0...1 instead of clamping them.
    bool isExtended() const { return extended_; }

    // Components of this space (numberOfComponents() of them) as linear-light sRGB
    // primaries, and back. Conversions between spaces go through these.
    std::array<CGFloat, 3> toLinearSRGB(const CGFloat* components) const;
    std::array<CGFloat, 3> fromLinearSRGB(const std::array<CGFloat, 3>& linear) const;

    bool operator==(const CGColorSpace& other) const { return name_ == other.name_; }

private:
    enum class Curve { srgb, linear, gamma22 };
    CGColorSpace(std::string name, CGColorSpaceModel model, Curve curve, bool wideGamut,
                 bool extended)
        : name_(std::move(name)), model_(model), curve_(curve), wideGamut_(wideGamut), extended_(extended) {}

    CGFloat decode(CGFloat value) const;
    CGFloat encode(CGFloat value) const;

    std::string name_;
    CGColorSpaceModel model_;
    Curve curve_;
    bool wideGamut_;  // Display P3 primaries instead of sRGB's
    bool extended_;
};

}  // namespace sys
