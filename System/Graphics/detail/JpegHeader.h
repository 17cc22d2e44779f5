#pragma once

#include "System/Graphics/detail/ImageHeader.h"

namespace sys::detail {

class EncodedBytes;

// Reads what a JPEG's segments before its image data tell: the frame's size, sample depth,
// components and whether it is progressive, and the orientation of its first EXIF block.
// Only the segments up to the frame header are read; no codec is needed. Throws
// ImageError::corrupt when there is no readable frame header.
ImageHeader readJpegHeader(const EncodedBytes& bytes);

}  // namespace sys::detail
