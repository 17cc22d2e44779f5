#include "System/Graphics/ImageFormat.h"

#include <cstring>

#include "System/Graphics/detail/BmpCodec.h"
#include "System/Graphics/detail/VipsRuntime.h"

namespace sys {

namespace {

struct FormatInfo {
    ImageFormat format;
    const char* identifier;
};

constexpr FormatInfo kFormats[] = {
    {ImageFormat::png, "public.png"},
    {ImageFormat::jpeg, "public.jpeg"},
    {ImageFormat::gif, "com.compuserve.gif"},
    {ImageFormat::tiff, "public.tiff"},
    {ImageFormat::webp, "org.webmproject.webp"},
    {ImageFormat::bmp, "com.microsoft.bmp"},
    {ImageFormat::heic, "public.heic"},
    {ImageFormat::heif, "public.heif"},
};

bool startsWith(const std::uint8_t* bytes, std::size_t count, std::size_t offset,
                const char* signature, std::size_t length) {
    return count >= offset + length && std::memcmp(bytes + offset, signature, length) == 0;
}

// The HEIF family shares the ISO media "ftyp" box; its brands tell HEVC-coded pictures
// (HEIC) from other HEIF files. AVIF and video brands are not ours.
std::optional<ImageFormat> sniffHeif(const std::uint8_t* bytes, std::size_t count) {
    if (!startsWith(bytes, count, 4, "ftyp", 4) || count < 12) return std::nullopt;
    std::uint32_t boxSize = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                            (std::uint32_t{bytes[2]} << 8) | bytes[3];
    if (boxSize < 16 || boxSize > 4096) return std::nullopt;
    std::size_t end = std::min<std::size_t>(boxSize, count);
    auto isBrand = [&](std::size_t at, const char* brand) {
        return std::memcmp(bytes + at, brand, 4) == 0;
    };
    auto anyBrand = [&](std::initializer_list<const char*> brands) {
        for (std::size_t at = 8; at + 4 <= end; at += 4) {
            if (at == 12) continue;  // the minor version, not a brand
            for (const char* b : brands)
                if (isBrand(at, b)) return true;
        }
        return false;
    };
    if (anyBrand({"heic", "heix", "heim", "heis", "hevc", "hevx"})) return ImageFormat::heic;
    if (anyBrand({"mif1", "msf1", "heif"}) && !anyBrand({"avif", "avis"})) return ImageFormat::heif;
    return std::nullopt;
}

}  // namespace

const char* typeIdentifier(ImageFormat format) {
    for (const auto& info : kFormats)
        if (info.format == format) return info.identifier;
    return "public.image";
}

std::optional<ImageFormat> imageFormatForTypeIdentifier(std::string_view identifier) {
    for (const auto& info : kFormats)
        if (identifier == info.identifier) return info.format;
    return std::nullopt;
}

std::optional<ImageFormat> sniffImageFormat(const std::uint8_t* bytes, std::size_t count) {
    if (!bytes) return std::nullopt;
    if (startsWith(bytes, count, 0, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::png;
    if (startsWith(bytes, count, 0, "\xff\xd8\xff", 3)) return ImageFormat::jpeg;
    if (startsWith(bytes, count, 0, "GIF87a", 6) || startsWith(bytes, count, 0, "GIF89a", 6))
        return ImageFormat::gif;
    if (startsWith(bytes, count, 0, "II*\0", 4) || startsWith(bytes, count, 0, "MM\0*", 4) ||
        startsWith(bytes, count, 0, "II+\0", 4) || startsWith(bytes, count, 0, "MM\0+", 4))
        return ImageFormat::tiff;
    if (startsWith(bytes, count, 0, "RIFF", 4) && startsWith(bytes, count, 8, "WEBP", 4))
        return ImageFormat::webp;
    // "BM" alone starts plenty of text; the DIB header size must be one of the known ones.
    if (detail::looksLikeBmp(bytes, count)) return ImageFormat::bmp;
    return sniffHeif(bytes, count);
}

bool canDecode(ImageFormat format) {
    switch (format) {
    case ImageFormat::bmp: return true;
    case ImageFormat::png: return detail::vipsHasOperation("pngload_buffer");
    case ImageFormat::jpeg: return detail::vipsHasOperation("jpegload_buffer");
    case ImageFormat::gif: return detail::vipsHasOperation("gifload_buffer");
    case ImageFormat::tiff: return detail::vipsHasOperation("tiffload_buffer");
    case ImageFormat::webp: return detail::vipsHasOperation("webpload_buffer");
    case ImageFormat::heic:
    case ImageFormat::heif: return detail::vipsHasOperation("heifload_buffer");
    }
    return false;
}

bool canEncode(ImageFormat format) {
    switch (format) {
    case ImageFormat::bmp: return true;
    case ImageFormat::png: return detail::vipsHasOperation("pngsave_buffer");
    case ImageFormat::jpeg: return detail::vipsHasOperation("jpegsave_buffer");
    case ImageFormat::gif: return detail::vipsHasOperation("gifsave_buffer");
    case ImageFormat::tiff: return detail::vipsHasOperation("tiffsave_buffer");
    case ImageFormat::webp: return detail::vipsHasOperation("webpsave_buffer");
    case ImageFormat::heic:
    case ImageFormat::heif: return false;  // no encoder we can count on
    }
    return false;
}

}  // namespace sys
