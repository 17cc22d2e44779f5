#pragma once

#include <vips/vips8>

#include "System/Graphics/detail/PixelCodec.h"

namespace sys::detail {

// A picture whose pixels are asked of one of our own row readers as libvips pulls them:
// nothing is decoded ahead, so a bitmap of any size streams. The reader must outlive every
// use of the picture.
vips::VImage imageFromRows(const RowSource& rows);

// Pulls the picture top to bottom on this thread and hands its rows to one of our own
// writers. Throws vips::VError when a row cannot be made, CodecFailure when the writer refuses.
void writeRows(const vips::VImage& picture, RowSink& sink);

}  // namespace sys::detail
