#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "System/Graphics/CGColorSpace.h"
#include "System/Graphics/CGImage.h"
#include "System/Graphics/CIImage.h"

namespace sys {

class URL;

// The default rendering device. Rendering here is done on the CPU by libvips; the device
// stands for that and is always there.
struct MTLDevice {
    std::string name = "CPU";
};
std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice();

inline constexpr const char* kCGImageDestinationLossyCompressionQuality = "kCGImageDestinationLossyCompressionQuality";

enum class CIFormat { RGBA8 };

// Renders CIImages into CGImages and files.
class CIContext {
public:
    using Options = std::map<std::string, double>;

    static std::shared_ptr<CIContext> make() { return std::make_shared<CIContext>(); }
    static std::shared_ptr<CIContext> withMTLDevice(const std::shared_ptr<MTLDevice>& device) {
        return device ? std::make_shared<CIContext>() : nullptr;
    }

    // Null for an empty rectangle or one past the image limits.
    std::shared_ptr<CGImage> createCGImage(const CIImage& image, const CGRect& from) const;
    // Write the image's extent to a file. Throw sys::Error: the encoder's ImageError, or the
    // file system's error for the write.
    void writePNGRepresentation(const CIImage& image, const URL& url, CIFormat format, const CGColorSpace& space,
                                const Options& options = {}) const;
    void writeJPEGRepresentation(const CIImage& image, const URL& url, const CGColorSpace& space,
                                 const Options& options = {}) const;
};

}  // namespace sys
