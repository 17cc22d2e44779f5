#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

// The encoded image formats the layer reads (and, for some, writes).
enum class ImageFormat { png, jpeg, gif, tiff, webp, bmp, heic, heif };

// The content-type identifier of a format ("public.png", "public.jpeg", ...).
const char* typeIdentifier(ImageFormat format);
// The format named by a content-type identifier; nullopt for any other type.
std::optional<ImageFormat> imageFormatForTypeIdentifier(std::string_view identifier);

// Tells the format from the first bytes of an encoded image (its signature), never from a
// file name. nullopt when the bytes start like no format we read.
std::optional<ImageFormat> sniffImageFormat(const std::uint8_t* bytes, std::size_t count);

// Whether this build can decode the format (HEIF depends on the codec library's plugins).
bool canDecode(ImageFormat format);
// Whether this build can encode the format.
bool canEncode(ImageFormat format);

}  // namespace sys
