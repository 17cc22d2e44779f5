#pragma once

#include <memory>

#include "System/Graphics/CGImage.h"
#include "System/Graphics/Geometry.h"

namespace corvale {

// The picture redrawn at `size` pixels with high-quality resampling, in its own layout. Null
// for a size that cannot be pixel counts or a layout a bitmap context cannot take.
std::shared_ptr<sys::CGImage> resize(const std::shared_ptr<sys::CGImage>& image, sys::CGSize size);
// A grey picture as RGB (the fourth byte skipped); any other picture is returned itself.
std::shared_ptr<sys::CGImage> adjustForMonochrome(const std::shared_ptr<sys::CGImage>& image);

}  // namespace corvale
