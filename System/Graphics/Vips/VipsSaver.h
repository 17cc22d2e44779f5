#pragma once

#include <vips/vips8>

#include "System/Graphics/detail/PixelCodec.h"

namespace sys::detail {

// Writes an upright sRGB or grey picture with the libvips saver the request names, in the
// form its format wants (lossy quality, PNG compression, no transparency in JPEG), straight
// into `sink` as the saver makes the bytes. Throws vips::VError.
void savePicture(const vips::VImage& picture, const EncodeRequest& request, ByteSink& sink);

}  // namespace sys::detail
