#pragma once

#include <cstddef>
#include <cstdint>

namespace sys::detail {

// The orientation tag of an EXIF block laid out as TIFF ("II*\0" or "MM\0*", then the first
// directory), as PNG's eXIf chunk holds it: 1 to 8, or 0 when the block has none or is not
// readable. Never reads past `count`.
int exifOrientation(const std::uint8_t* exif, std::size_t count);

// Sets the orientation tag in place; false when the block has no such tag to set.
bool setExifOrientation(std::uint8_t* exif, std::size_t count, int orientation);

}  // namespace sys::detail
