/*
 * Reads the chunk structure of a PNG. readPngHeader reads IHDR and the chunks before the image
 * data to report size, bands, sample size, transparency and orientation. checkPng walks every
 * chunk up to IEND, checks each chunk's CRC and the order of the chunks, and sends the IDAT data
 * on to PngImageData. The data goes either as it is read or, for large files, as a list of file
 * pieces that PngParallelCheck inflates once the data ends. Every failure goes through pngDamaged,
 * which throws ImageError::corrupt.
 */
#include "System/Graphics/detail/PngChunks.h"

#include <isa-l/crc.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "System/Foundation/Data.h"
#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/Bytes.h"
#include "System/Graphics/detail/EncodedBytes.h"
#include "System/Graphics/detail/ExifOrientation.h"
#include "System/Graphics/detail/PngImageData.h"
#include "System/Graphics/detail/PngParallelCheck.h"

namespace sys::detail {

namespace {

constexpr std::size_t kSignature = 8;
// The orientation sits in the first directory, near the start of the block.
constexpr std::size_t kExifLooked = std::size_t{64} << 10;

// A chunk type must be four ASCII letters.
bool isLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct ChunkHead {
    std::uint32_t length = 0;
    char type[5] = {};
    std::string_view name() const { return {type, 4}; }
};

// Reads a chunk's length and type, checking both. `at` is where the chunk starts.
ChunkHead readHead(EncodedBytes::Reader& reader) {
    // Twelve bytes is the smallest chunk: a length, a type, no data and a CRC.
    if (reader.remaining() < 12) pngDamaged("it is cut short");
    const std::uint8_t* head = reader.take(8);
    ChunkHead chunk;
    chunk.length = be32(head);
    for (int i = 0; i < 4; ++i) chunk.type[i] = static_cast<char>(head[4 + i]);
    // PNG limits chunk lengths to 2^31 − 1.
    if (chunk.length > 0x7fffffffu) pngDamaged("a chunk declares an impossible length");
    if (!isLetter(head[4]) || !isLetter(head[5]) || !isLetter(head[6]) || !isLetter(head[7]))
        pngDamaged("a chunk has no valid type");
    // The data and its 4-byte CRC must still be there: a length of 100 needs 104 bytes. At least 4
    // bytes remain here, since 12 did before the 8 were taken.
    if (reader.remaining() - 4 < chunk.length) pngDamaged("it is cut short");
    return chunk;
}

struct Ihdr {
    std::uint32_t width, height;
    int bitDepth, colourType;
    bool interlaced;
};

Ihdr parseIhdr(const std::uint8_t* data) {
    // IHDR holds the width and height at 0 and 4, then the bit depth, colour type, compression,
    // filter and interlace bytes. Depth and colour type are checked by PngImageData.
    Ihdr ihdr{be32(data), be32(data + 4), data[8], data[9], data[12] == 1};
    // Deflate, the one filter method, and no interlacing or Adam7: nothing else exists.
    if (data[10] != 0 || data[11] != 0 || data[12] > 1) pngDamaged("its header declares an unknown method");
    return ihdr;
}

}  // namespace

void pngDamaged(const std::string& why) {
    throw ImageError(ImageError::corrupt, "The PNG image is damaged: " + why + ".");
}

bool looksLikePng(const std::uint8_t* bytes, std::size_t count) {
    return startsWith(bytes, count, 0, "\x89PNG\r\n\x1a\n", 8);
}

ImageHeader readPngHeader(const EncodedBytes& bytes) {
    EncodedBytes::Reader reader(bytes);
    // Eight signature bytes plus a whole IHDR chunk: 12 bytes of framing and 13 of data.
    if (reader.remaining() < kSignature + 25 || !looksLikePng(reader.take(kSignature), kSignature))
        throw ImageError(ImageError::corrupt, "The PNG image has no valid header.");
    const ChunkHead first = readHead(reader);
    if (first.name() != "IHDR" || first.length != 13)
        throw ImageError(ImageError::corrupt, "The PNG image has no valid header.");
    const Ihdr ihdr = parseIhdr(reader.take(13));
    // IHDR's CRC is skipped here; only checkPng verifies checksums.
    reader.skip(4);

    // Transparency and orientation are told by chunks before the image data.
    bool transparency = false;
    std::optional<int> orientation;
    // Stops at the first IDAT or IEND, or at a chunk that does not fit, without failing. tRNS and
    // eXIf chunks after that point are not seen.
    while (reader.remaining() >= 12) {
        const std::uint8_t* head = reader.take(8);
        const std::uint32_t length = be32(head);
        const std::string_view name(reinterpret_cast<const char*>(head + 4), 4);
        if (name == "IDAT" || name == "IEND" || length > reader.remaining() || reader.remaining() - length < 4) break;
        if (name == "tRNS") transparency = true;
        if (name == "eXIf" && !orientation) {
            // Only the first 64 KiB of the eXIf chunk is parsed, and the rest is skipped.
            const std::size_t looked = std::min<std::size_t>(length, kExifLooked);
            orientation = exifOrientation(reader.take(looked), looked);
            reader.skip(length - looked);
        } else {
            reader.skip(length);
        }
        reader.skip(4);
    }

    ImageHeader header;
    header.width = ihdr.width;
    header.height = ihdr.height;
    // No eXIf chunk, or an orientation of 0, is read as 1.
    header.orientation = orientation && *orientation ? *orientation : 1;
    const bool alphaChannel = ihdr.colourType == 4 || ihdr.colourType == 6;
    header.hasAlpha = alphaChannel || transparency;
    // Grey (0) and grey-alpha (4) have one colour, and RGB, palette and RGBA have three. For
    // example, a palette picture with tRNS has 3 + 1 = 4 bands.
    const int colours = ihdr.colourType == 2 || ihdr.colourType == 3 || ihdr.colourType == 6 ? 3 : 1;
    header.bands = colours + (header.hasAlpha ? 1 : 0);
    // Depths below 8 count as one byte a sample too.
    header.bytesPerSample = ihdr.bitDepth == 16 ? 2 : 1;
    header.interlaced = ihdr.interlaced;
    return header;
}

void checkPng(const EncodedBytes& bytes) {
    EncodedBytes::Reader reader(bytes);
    if (reader.remaining() < kSignature || !looksLikePng(reader.take(kSignature), kSignature))
        pngDamaged("it has no PNG signature");
    // This is made when IHDR is read, and IHDR must come first, so it exists before any IDAT.
    std::unique_ptr<PngImageData> imageData;
    // A large picture's image data is checked on several cores once its chunks are read.
    bool inRanges = false;
    std::vector<PngDataPiece> pieces;
    bool palette = false, colourIndexed = false, inData = false, dataEnded = false;
    for (bool first = true;; first = false) {
        const ChunkHead chunk = readHead(reader);
        const std::string_view name = chunk.name();
        // The CRC covers the type and the data but not the length.
        std::uint32_t crc = crc32_gzip_refl(0, reinterpret_cast<const std::uint8_t*>(chunk.type), 4);

        if (first && (name != "IHDR" || chunk.length != 13)) pngDamaged("it does not start with its header");
        if (!first && name == "IHDR") pngDamaged("it has a second header");
        // The first chunk that is not IDAT after image data closes the stream. This includes IEND
        // itself, which sets dataEnded before the check below.
        if (inData && name != "IDAT") {
            // The image data is one stream across consecutive IDAT chunks.
            if (inRanges)
                PngParallelCheck::check(bytes, pieces, *imageData);
            else
                imageData->finish();
            inData = false;
            dataEnded = true;
        }
        if (name == "IDAT") {
            if (dataEnded) pngDamaged("its image data is split by other chunks");
            if (colourIndexed && !palette) pngDamaged("its palette is missing");
            inData = true;
            // In ranges, the data is inflated once the pieces are known; else as it is read.
            if (inRanges && chunk.length > 0) pieces.push_back({reader.position(), chunk.length});
            reader.stream(chunk.length, [&](const std::uint8_t* piece, std::size_t n) {
                crc = crc32_gzip_refl(crc, piece, n);
                if (!inRanges) imageData->feed(piece, n);
            });
        } else if (name == "IHDR") {
            const std::uint8_t* data = reader.take(13);
            crc = crc32_gzip_refl(crc, data, 13);
            const Ihdr ihdr = parseIhdr(data);
            imageData = std::make_unique<PngImageData>(ihdr.width, ihdr.height, ihdr.bitDepth, ihdr.colourType,
                                                       ihdr.interlaced);
            colourIndexed = ihdr.colourType == 3;
            // Chosen once, from the whole file size and the interlace flag.
            inRanges = PngParallelCheck::wanted(bytes.count(), ihdr.interlaced);
        } else {
            // A PLTE anywhere before the first IDAT satisfies the palette test.
            palette = palette || name == "PLTE";
            reader.stream(chunk.length,
                          [&](const std::uint8_t* piece, std::size_t n) { crc = crc32_gzip_refl(crc, piece, n); });
        }
        // The stored CRC is big-endian and follows the data.
        if (crc != be32(reader.take(4))) pngDamaged("the " + std::string(name) + " chunk fails its checksum");
        if (name == "IEND") {
            // Reading stops at IEND, so bytes after it are never looked at. A file with no IEND
            // fails in readHead as cut short.
            if (!dataEnded) pngDamaged("it holds no image data");
            return;
        }
    }
}

void checkPngChunks(const std::uint8_t* bytes, std::size_t count) {
    checkPng(EncodedBytes(bytes, count));
}

}  // namespace sys::detail
