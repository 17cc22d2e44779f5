#include "System/Graphics/detail/ImageFormatRow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <vips/vips8>

#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/BmpCodec.h"
#include "System/Graphics/detail/BmpDecoder.h"
#include "System/Graphics/detail/Bytes.h"
#include "System/Graphics/detail/PngChunks.h"
#include "System/Graphics/detail/VipsDecoder.h"
#include "System/Graphics/detail/VipsRuntime.h"

namespace sys::detail {

using vips::VImage;

namespace {

// --- sniffing ------------------------------------------------------------------------------

bool sniffJpeg(const std::uint8_t* b, std::size_t n) { return startsWith(b, n, 0, "\xff\xd8\xff", 3); }

bool sniffGif(const std::uint8_t* b, std::size_t n) {
    return startsWith(b, n, 0, "GIF87a", 6) || startsWith(b, n, 0, "GIF89a", 6);
}

bool sniffTiff(const std::uint8_t* b, std::size_t n) {
    // Classic TIFF and BigTIFF, either byte order.
    return startsWith(b, n, 0, "II*\0", 4) || startsWith(b, n, 0, "MM\0*", 4) ||
           startsWith(b, n, 0, "II+\0", 4) || startsWith(b, n, 0, "MM\0+", 4);
}

bool sniffWebp(const std::uint8_t* b, std::size_t n) {
    // RIFF holds sound and video too; the form type says which.
    return startsWith(b, n, 0, "RIFF", 4) && startsWith(b, n, 8, "WEBP", 4);
}

// The HEIF family shares the ISO media "ftyp" box; its brands tell HEVC-coded pictures
// (HEIC) from other HEIF files. AVIF and video brands are not ours.
bool hasBrand(const std::uint8_t* b, std::size_t n, std::initializer_list<const char*> brands) {
    if (!startsWith(b, n, 4, "ftyp", 4) || n < 12) return false;
    const std::uint32_t boxSize = be32(b);
    if (boxSize < 16 || boxSize > 4096) return false;
    const std::size_t end = std::min<std::size_t>(boxSize, n);
    for (std::size_t at = 8; at + 4 <= end; at += 4) {
        if (at == 12) continue;  // the minor version, not a brand
        for (const char* brand : brands)
            if (std::memcmp(b + at, brand, 4) == 0) return true;
    }
    return false;
}

bool sniffHeic(const std::uint8_t* b, std::size_t n) {
    return hasBrand(b, n, {"heic", "heix", "heim", "heis", "hevc", "hevx"});
}

bool sniffHeif(const std::uint8_t* b, std::size_t n) {
    return hasBrand(b, n, {"mif1", "msf1", "heif"}) && !hasBrand(b, n, {"avif", "avis"}) && !sniffHeic(b, n);
}

// --- sizes declared up front ---------------------------------------------------------------

std::optional<ImageFormatRow::Size> pngHeaderSize(const std::uint8_t* b, std::size_t n) {
    if (n < 24 || be32(b + 8) != 13 || !startsWith(b, n, 12, "IHDR", 4))
        throw ImageError(ImageError::corrupt, "The PNG image has no valid header.");
    return ImageFormatRow::Size{be32(b + 16), be32(b + 20)};
}

std::optional<ImageFormatRow::Size> gifScreenSize(const std::uint8_t* b, std::size_t n) {
    if (n < 13) throw ImageError(ImageError::corrupt, "The GIF image has no valid header.");
    // The logical screen; a frame may not be larger than it, a screen of 0 is tolerated.
    const std::uint64_t width = le16(b + 6), height = le16(b + 8);
    if (width == 0 || height == 0) return std::nullopt;
    return ImageFormatRow::Size{width, height};
}

// --- saving --------------------------------------------------------------------------------

Data takeBlob(VipsBlob* blob) {
    std::size_t length = 0;
    const void* bytes = vips_blob_get(blob, &length);
    Data data(bytes, length);
    vips_area_unref(reinterpret_cast<VipsArea*>(blob));
    return data;
}

int quality(double compressionFactor) {
    if (!std::isfinite(compressionFactor)) compressionFactor = 0.9;
    return std::clamp(static_cast<int>(std::lround(compressionFactor * 100.0)), 1, 100);
}

Data savePng(const VImage& picture, const ImageEncodeOptions& options) {
    return takeBlob(picture.pngsave_buffer(VImage::option()
                                               ->set("compression", std::clamp(options.pngCompressionLevel, 0, 9))
                                               ->set("filter", VIPS_FOREIGN_PNG_FILTER_UP)));
}

Data saveJpeg(const VImage& picture, const ImageEncodeOptions& options) {
    VImage image = picture;
    // JPEG has no transparency: transparent parts become white, as on paper.
    if (image.has_alpha()) image = image.flatten(VImage::option()->set("background", std::vector<double>{255.0}));
    return takeBlob(image.jpegsave_buffer(VImage::option()->set("Q", quality(options.compressionFactor))));
}

Data saveGif(const VImage& picture, const ImageEncodeOptions&) { return takeBlob(picture.gifsave_buffer()); }

Data saveTiff(const VImage& picture, const ImageEncodeOptions&) { return takeBlob(picture.tiffsave_buffer()); }

Data saveWebp(const VImage& picture, const ImageEncodeOptions& options) {
    return takeBlob(picture.webpsave_buffer(VImage::option()->set("Q", quality(options.compressionFactor))));
}

Data saveBmp(const VImage& picture, const ImageEncodeOptions&) {
    VImage image = picture;
    if (image.bands() <= 2) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.bands() > 4) image = image.extract_band(0, VImage::option()->set("n", 4));
    std::size_t size = 0;
    void* pixels = image.write_to_memory(&size);
    try {
        Data bmp = encodeBmp(static_cast<const std::uint8_t*>(pixels), static_cast<std::uint32_t>(image.width()),
                             static_cast<std::uint32_t>(image.height()), image.bands());
        g_free(pixels);
        return bmp;
    } catch (...) {
        g_free(pixels);
        throw;
    }
}

// --- the table -----------------------------------------------------------------------------

const ImageFormatRow kRows[] = {
    {ImageFormat::png, "public.png", "PNG", looksLikePng, pngHeaderSize,
     "pngload_buffer", VipsDecoder::create, checkPngChunks, "pngsave_buffer", savePng, true},
    {ImageFormat::jpeg, "public.jpeg", "JPEG", sniffJpeg, nullptr,
     "jpegload_buffer", VipsDecoder::create, nullptr, "jpegsave_buffer", saveJpeg, false},
    {ImageFormat::gif, "com.compuserve.gif", "GIF", sniffGif, gifScreenSize,
     "gifload_buffer", VipsDecoder::create, nullptr, "gifsave_buffer", saveGif, false},
    {ImageFormat::tiff, "public.tiff", "TIFF", sniffTiff, nullptr,
     "tiffload_buffer", VipsDecoder::create, nullptr, "tiffsave_buffer", saveTiff, true},
    {ImageFormat::webp, "org.webmproject.webp", "WebP", sniffWebp, nullptr,
     "webpload_buffer", VipsDecoder::create, nullptr, "webpsave_buffer", saveWebp, false},
    // libvips reads BMP only through a general-purpose converter, which stays blocked.
    {ImageFormat::bmp, "com.microsoft.bmp", "BMP", looksLikeBmp, nullptr,
     nullptr, BmpDecoder::create, nullptr, nullptr, saveBmp, false},
    // No HEIF encoder we can count on.
    {ImageFormat::heic, "public.heic", "HEIC", sniffHeic, nullptr,
     "heifload_buffer", VipsDecoder::create, nullptr, nullptr, nullptr, false},
    {ImageFormat::heif, "public.heif", "HEIF", sniffHeif, nullptr,
     "heifload_buffer", VipsDecoder::create, nullptr, nullptr, nullptr, false},
};

}  // namespace

bool ImageFormatRow::canDecode() const {
    return createDecoder && (!vipsLoader || vipsHasOperation(vipsLoader));
}

bool ImageFormatRow::canEncode() const { return save && (!vipsSaver || vipsHasOperation(vipsSaver)); }

std::span<const ImageFormatRow> imageFormatRows() { return kRows; }

const ImageFormatRow* imageFormatRow(ImageFormat format) {
    for (const auto& row : kRows)
        if (row.format == format) return &row;
    return nullptr;
}

const ImageFormatRow* sniffImageFormatRow(const std::uint8_t* bytes, std::size_t count) {
    if (!bytes) return nullptr;
    for (const auto& row : kRows)
        if (row.sniff(bytes, count)) return &row;
    return nullptr;
}

}  // namespace sys::detail
