/*
 * Runs the named filters. Scale, blur and invert each become one detail::PixelStep passed to
 * stepped, while mask-to-alpha and blend-with-mask work directly on straight RGBA bytes. Inputs
 * live in a map of doubles and images, and image and number read them, giving null or a fallback
 * when a key is missing or holds the other kind. stepped adds the step to a pending decode when
 * the image has one, and otherwise renders the decoded pixels through ImageSource.
 */
#include "System/Graphics/CIFilter.h"

#include <algorithm>
#include <cmath>

#include "System/Foundation/Error.h"
#include "System/Graphics/ImageSource.h"
#include "System/Graphics/detail/PixelRows.h"

namespace sys {

namespace {

// The names named accepts; any other name gives null.
const char* const kNames[] = {"CILanczosScaleTransform", "CIGaussianBlur", "CIColorInvert", "CIMaskToAlpha",
                              "CIBlendWithAlphaMask"};

// One step of the codec module over the image's pixels; null when it fails.
std::shared_ptr<CIImage> stepped(const CIImage& image, const detail::PixelStep& step) {
    // Not decoded yet: the step joins the decode.
    const bool resize = step.kind == detail::PixelStep::Kind::resize;
    // A resize changes the size the deferred image reports; blur and invert keep it. deferring
    // gives null when the image is already decoded or the step is refused.
    if (auto later = image.deferring(step, resize ? step.width : image.width(), resize ? step.height : image.height()))
        return later;
    // Reading rgba() decodes the image here if that has not happened yet.
    detail::RGBARows rows(image.width(), image.height(), image.rgba().data());
    detail::PixelRowsSink sink;
    try {
        ImageSource::render(rows, &step, 1, sink);
    } catch (const Error&) {
        return nullptr;
    }
    // The result keeps the input's extent origin.
    return CIImage::fromRGBA(sink.width(), sink.height(), sink.takeStraightRGBA(), image.extent().origin);
}

std::uint8_t luminance(const std::uint8_t* p) {
    // The weights sum to 1, so an even grey keeps its level: 255, 255, 255 gives 255.
    return static_cast<std::uint8_t>(std::lround(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]));
}

}  // namespace

std::shared_ptr<CIFilter> CIFilter::named(const std::string& name) {
    for (const char* known : kNames)
        if (name == known) return std::make_shared<CIFilter>(name);
    return nullptr;
}

// The constructor calls this. A later call puts these two keys back to their defaults and leaves
// all other inputs alone.
void CIFilter::setDefaults() {
    if (name_ == "CILanczosScaleTransform") {
        inputs_[kCIInputScaleKey] = 1.0;
        inputs_[kCIInputAspectRatioKey] = 1.0;
    } else if (name_ == "CIGaussianBlur") {
        inputs_[kCIInputRadiusKey] = 10.0;
    }
}

std::shared_ptr<CIImage> CIFilter::image(const std::string& key) const {
    auto it = inputs_.find(key);
    if (it == inputs_.end()) return nullptr;
    // A key that holds a number reads as no image.
    const auto* image = std::get_if<std::shared_ptr<CIImage>>(&it->second);
    return image ? *image : nullptr;
}

double CIFilter::number(const std::string& key, double fallback) const {
    auto it = inputs_.find(key);
    if (it == inputs_.end()) return fallback;
    const auto* value = std::get_if<double>(&it->second);
    return value ? *value : fallback;
}

std::shared_ptr<CIImage> CIFilter::outputImage() const {
    if (name_ == "CIBlendWithAlphaMask") {
        auto background = image(kCIInputBackgroundImageKey);
        auto mask = image(kCIInputMaskImageKey);
        // The background and the mask are required; the foreground is optional.
        if (!background || !mask) return nullptr;
        auto foreground = image(kCIInputImageKey);
        // With no foreground, the background is what the mask lets through: kept where the
        // mask is opaque, cleared where it is transparent.
        std::vector<std::uint8_t> out = background->rgba();
        // mx is the mask's left offset in background pixels. myTop is the gap from the
        // background's top to the mask's top, because extents grow upwards while rows are stored
        // top first. A background at y 0 with height 100 and a mask at y 10 with height 50 give
        // myTop = 100 - 60 = 40, so mask row 0 meets background row 40.
        const double mx = mask->extent().origin.x - background->extent().origin.x;
        const double myTop = (background->extent().origin.y + background->height()) -
                             (mask->extent().origin.y + mask->height());
        for (std::uint32_t y = 0; y < background->height(); ++y)
            for (std::uint32_t x = 0; x < background->width(); ++x) {
                const long mxp = static_cast<long>(x) - std::lround(mx), myp = static_cast<long>(y) - std::lround(myTop);
                double m = 0;
                // Outside the mask m stays 0. With a foreground, that keeps the background pixel;
                // without one, it clears the pixel.
                if (mxp >= 0 && myp >= 0 && mxp < static_cast<long>(mask->width()) && myp < static_cast<long>(mask->height()))
                    m = mask->rgba()[(static_cast<std::size_t>(myp) * mask->width() + static_cast<std::size_t>(mxp)) * 4 + 3] / 255.0;
                std::uint8_t* p = out.data() + (std::size_t{y} * background->width() + x) * 4;
                if (!foreground) {
                    p[3] = static_cast<std::uint8_t>(std::lround(p[3] * m));
                    continue;
                }
                // The foreground is lined up by its top-left pixel, and its extent origin is not
                // used. Past its edges it counts as transparent black.
                const bool inside = x < foreground->width() && y < foreground->height();
                const std::uint8_t none[4] = {0, 0, 0, 0};
                const std::uint8_t* f = inside ? foreground->rgba().data() + (std::size_t{y} * foreground->width() + x) * 4 : none;
                // Weights the foreground by m and the background by 1 - m, each scaled by its own
                // alpha. An opaque foreground at m 0.5 over an opaque background gives a = 0.5 +
                // 0.5 = 1 and an even mix of the two colours.
                const double fa = f[3] / 255.0 * m, ba = p[3] / 255.0 * (1 - m), a = fa + ba;
                for (int i = 0; i < 3; ++i)
                    p[i] = a > 0 ? static_cast<std::uint8_t>(std::lround((f[i] * fa + p[i] * ba) / a)) : 0;
                p[3] = static_cast<std::uint8_t>(std::lround(a * 255));
            }
        return CIImage::fromRGBA(background->width(), background->height(), std::move(out), background->extent().origin);
    }

    // Every remaining filter needs inputImage.
    auto input = image(kCIInputImageKey);
    if (!input) return nullptr;
    if (name_ == "CILanczosScaleTransform") {
        const double scale = number(kCIInputScaleKey, 1.0), aspect = number(kCIInputAspectRatioKey, 1.0);
        // Only the width takes the aspect ratio. A 100x50 input at scale 0.5 with aspect 2 gives
        // 100x25.
        const double w = std::round(input->width() * scale * aspect), h = std::round(input->height() * scale);
        // Sizes that are non-finite, under one pixel or above 4e9 are refused before the cast to
        // 32 bits.
        if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w > 4e9 || h > 4e9) return nullptr;
        detail::PixelStep step;
        step.x = scale * aspect;
        step.y = scale;
        step.width = static_cast<std::uint32_t>(w);
        step.height = static_cast<std::uint32_t>(h);
        return stepped(*input, step);
    }
    if (name_ == "CIGaussianBlur") {
        detail::PixelStep step;
        step.kind = detail::PixelStep::Kind::gaussianBlur;
        // A negative radius is clamped to 0.
        step.x = std::max(0.0, number(kCIInputRadiusKey, 10.0));
        return stepped(*input, step);
    }
    if (name_ == "CIColorInvert") {
        detail::PixelStep step;
        step.kind = detail::PixelStep::Kind::invert;
        return stepped(*input, step);
    }
    // CIMaskToAlpha
    std::vector<std::uint8_t> out(input->rgba().size());
    // Mask to alpha: every colour becomes 255, and alpha is the luminance times the input's alpha.
    // Grey 128 at alpha 255 gives 128 * 255 / 255 = 128.
    for (std::size_t i = 0; i < out.size(); i += 4) {
        out[i] = out[i + 1] = out[i + 2] = 255;
        out[i + 3] = static_cast<std::uint8_t>(luminance(input->rgba().data() + i) * input->rgba()[i + 3] / 255);
    }
    // The result keeps the input's size and extent origin.
    return CIImage::fromRGBA(input->width(), input->height(), std::move(out), input->extent().origin);
}

}  // namespace sys
