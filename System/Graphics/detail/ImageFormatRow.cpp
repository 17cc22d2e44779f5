#include "System/Graphics/detail/ImageFormatRow.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/BmpCodec.h"
#include "System/Graphics/detail/BmpRows.h"
#include "System/Graphics/detail/BmpWriter.h"
#include "System/Graphics/detail/PngWriter.h"
#include "System/Graphics/detail/Bytes.h"
#include "System/Graphics/detail/EncodedBytes.h"
#include "System/Graphics/detail/JpegHeader.h"
#include "System/Graphics/detail/PixelCodec.h"
#include "System/Graphics/detail/PixelCodecModule.h"
#include "System/Graphics/detail/PngChunks.h"

namespace sys::detail {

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

// --- our own codecs ------------------------------------------------------------------------

ImageHeader bmpHeader(const EncodedBytes& bytes) {
    const BmpHeader bmp = readBmpHeader(bytes);
    ImageHeader header;
    header.width = bmp.width;
    header.height = bmp.height;
    header.hasAlpha = bmp.hasAlpha;
    header.bands = bmp.hasAlpha ? 4 : 3;
    return header;
}

void checkBmp(const EncodedBytes& bytes) { checkBmpData(readBmpHeader(bytes), bytes.count()); }

std::unique_ptr<RowSource> bmpRows(std::shared_ptr<const EncodedBytes> bytes) {
    return std::make_unique<BmpRows>(std::move(bytes));
}

std::unique_ptr<RowSink> bmpWriter(ByteSink& sink, const ImageEncodeOptions&) { return std::make_unique<BmpWriter>(sink); }

// The fast levels are deflated by ISA-L on every core; stored data and zlib's smaller levels
// are libvips' saver's.
std::unique_ptr<RowSink> pngWriter(ByteSink& sink, const ImageEncodeOptions& options) {
    if (options.pngCompressionLevel < 1 || options.pngCompressionLevel > 2) return nullptr;
    return std::make_unique<PngWriter>(sink, options.pngCompressionLevel);
}

// --- the table -----------------------------------------------------------------------------

// Formats whose decoders hold the whole picture, counted as measured: WebP and HEIF decode
// it at once into a buffer of their own that libvips copies, GIF keeps the frame it composes
// and the one before.
const ImageFormatRow kRows[] = {
    {ImageFormat::png, "public.png", "PNG", looksLikePng, pngHeaderSize, readPngHeader, checkPng,
     "pngload", nullptr, 0, "pngsave", pngWriter, true},
    {ImageFormat::jpeg, "public.jpeg", "JPEG", sniffJpeg, nullptr, readJpegHeader, nullptr,
     "jpegload", nullptr, 0, "jpegsave", nullptr, false},
    {ImageFormat::gif, "com.compuserve.gif", "GIF", sniffGif, gifScreenSize, nullptr, nullptr,
     "gifload", nullptr, 2, "gifsave", nullptr, false},
    {ImageFormat::tiff, "public.tiff", "TIFF", sniffTiff, nullptr, nullptr, nullptr,
     "tiffload", nullptr, 0, "tiffsave", nullptr, true},
    {ImageFormat::webp, "org.webmproject.webp", "WebP", sniffWebp, nullptr, nullptr, nullptr,
     "webpload", nullptr, 2, "webpsave", nullptr, false},
    // libvips reads BMP only through a general-purpose converter, which stays blocked.
    {ImageFormat::bmp, "com.microsoft.bmp", "BMP", looksLikeBmp, nullptr, bmpHeader, checkBmp,
     nullptr, bmpRows, 0, nullptr, bmpWriter, false},
    // No HEIF encoder we can count on.
    {ImageFormat::heic, "public.heic", "HEIC", sniffHeic, nullptr, nullptr, nullptr,
     "heifload", nullptr, 2, nullptr, nullptr, false},
    {ImageFormat::heif, "public.heif", "HEIF", sniffHeif, nullptr, nullptr, nullptr,
     "heifload", nullptr, 2, nullptr, nullptr, false},
};

bool codecHas(const char* operation, const char* suffix) {
    const PixelCodec* codec = pixelCodecIfAvailable();
    return codec && codec->hasOperation((std::string(operation) + suffix).c_str());
}

}  // namespace

bool ImageFormatRow::canDecode() const {
    if (openRows) return pixelCodecIfAvailable() != nullptr;
    return vipsLoader && codecHas(vipsLoader, "_source");
}

bool ImageFormatRow::canEncode() const {
    if (openRowSink) return pixelCodecIfAvailable() != nullptr;
    return vipsSaver && codecHas(vipsSaver, "_target");
}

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
