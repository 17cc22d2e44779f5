#pragma once

#include <memory>

#include "System/Graphics/CGImage.h"
#include "System/Graphics/CIImage.h"
#include "System/Graphics/Geometry.h"

namespace corvale {

// The picture redrawn at `size` pixels with high-quality resampling, in its own layout. Null
// for a size that cannot be pixel counts or a layout a bitmap context cannot take.
std::shared_ptr<sys::CGImage> resize(const std::shared_ptr<sys::CGImage>& image, sys::CGSize size);
// A grey picture as RGB (the fourth byte skipped); any other picture is returned itself.
std::shared_ptr<sys::CGImage> adjustForMonochrome(const std::shared_ptr<sys::CGImage>& image);

// The picture through the grey mask (white keeps, black clears), the mask scaled to the
// picture's height. Null when a filter gives nothing.
std::shared_ptr<sys::CIImage> masked(const sys::CGImage& image, const sys::CGImage& by);

// Quarter and half turns of a CIImage (the CGImage plays no part), mirrored first if asked.
std::shared_ptr<sys::CIImage> rotateImageRight(const sys::CIImage& image, bool mirror);
std::shared_ptr<sys::CIImage> rotateImageLeft(const sys::CIImage& image, bool mirror);
std::shared_ptr<sys::CIImage> rotateImage180(const sys::CIImage& image);

}  // namespace corvale
