#pragma once

#include <memory>

#include "System/Foundation/URL.h"
#include "System/Graphics/CIImage.h"

namespace corvale {

// Scaled by `scale` and written as PNG (the quality is not used) or JPEG at `quality`;
// failures are printed, one line each.
void saveToPNG(const sys::CIImage& image, const sys::URL& pngFileURL, float scale, float quality);
void saveToJPG(const sys::CIImage& image, const sys::URL& jpgFileURL, float scale, float quality);

// Lanczos-scaled to width x height (the height sets the scale, the aspect ratio the width);
// the receiver itself when the filter gives nothing.
std::shared_ptr<sys::CIImage> resize(const std::shared_ptr<sys::CIImage>& image, sys::CGFloat width,
                                     sys::CGFloat height);
// Lanczos-scaled to cover width x height, proportions kept, not cut.
std::shared_ptr<sys::CIImage> resizeCut(const std::shared_ptr<sys::CIImage>& image, sys::CGFloat width,
                                        sys::CGFloat height);
// Blurred, its fading edges made opaque, the receiver's size; null when nothing is made.
std::shared_ptr<sys::CIImage> blurredImageWithClippedEdges(const sys::CIImage& image, sys::CGFloat inputRadius);
std::shared_ptr<sys::CIImage> invertMask(const std::shared_ptr<sys::CIImage>& image);

}  // namespace corvale
