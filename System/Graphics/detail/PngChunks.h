#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "System/Graphics/detail/ImageHeader.h"

namespace sys::detail {

class EncodedBytes;

// A cheap signature test: the eight bytes every PNG starts with.
bool looksLikePng(const std::uint8_t* bytes, std::size_t count);

// Reads what a PNG's chunks before its image data tell: IHDR's size and pixel layout, a tRNS
// chunk (transparency), and the orientation of the first eXIf chunk. Throws
// ImageError::corrupt for a malformed header.
ImageHeader readPngHeader(const EncodedBytes& bytes);

// Checks that a PNG is whole and its image data readable, without keeping a pixel: after the
// signature every chunk is complete with a matching checksum, IHDR comes first and declares a
// valid layout, a palette precedes the image data of a palette picture, the IDAT chunks stand
// together, IEND closes the file, and their compressed data inflates to exactly the rows the
// header implies (see PngImageData). Bytes after IEND are ignored, as PNG readers do.
// Throws ImageError::corrupt, and sys::Error when a file cannot be read.
void checkPng(const EncodedBytes& bytes);
// The same over bytes in memory.
void checkPngChunks(const std::uint8_t* bytes, std::size_t count);

// Throws ImageError::corrupt: "The PNG image is damaged: <why>."
[[noreturn]] void pngDamaged(const std::string& why);

}  // namespace sys::detail
