#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "System/Graphics/CIImage.h"

namespace sys {

inline constexpr const char* kCIInputImageKey = "inputImage";
inline constexpr const char* kCIInputScaleKey = "inputScale";
inline constexpr const char* kCIInputAspectRatioKey = "inputAspectRatio";
inline constexpr const char* kCIInputRadiusKey = "inputRadius";
inline constexpr const char* kCIInputBackgroundImageKey = "inputBackgroundImage";
inline constexpr const char* kCIInputMaskImageKey = "inputMaskImage";

// A built-in filter made by name and fed through key-value inputs. Known here:
// "CILanczosScaleTransform" (inputImage, inputScale, inputAspectRatio: libvips' Lanczos
// resize), "CIGaussianBlur" (inputImage, inputRadius as the blur's sigma, edges extended),
// "CIColorInvert" (inputImage; alpha kept), "CIMaskToAlpha" (inputImage: white with the
// grey level as alpha), "CIBlendWithAlphaMask" (inputImage over inputBackgroundImage through
// inputMaskImage's alpha).
class CIFilter {
public:
    using Value = std::variant<double, std::shared_ptr<CIImage>>;

    // Null for a name this layer does not know.
    static std::shared_ptr<CIFilter> named(const std::string& name);
    static std::shared_ptr<CIFilter> colorInvert() { return named("CIColorInvert"); }

    const std::string& name() const { return name_; }
    void setDefaults();
    // Unknown keys are kept and ignored.
    void setValue(const Value& value, const std::string& key) { inputs_[key] = value; }

    // Null when an input the filter needs is missing or the work cannot be done within the
    // image limits.
    std::shared_ptr<CIImage> outputImage() const;

    explicit CIFilter(std::string name) : name_(std::move(name)) { setDefaults(); }

private:
    std::shared_ptr<CIImage> image(const std::string& key) const;
    double number(const std::string& key, double fallback) const;

    std::string name_;
    std::map<std::string, Value> inputs_;
};

}  // namespace sys
