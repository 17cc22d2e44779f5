/*
 * Walks a JPEG's marker segments from its start with an EncodedBytes::Reader, taking short runs
 * and skipping the rest, until the first frame header fills an ImageHeader with its sample depth,
 * height, width and component count. Along the way, the first APP1 segment that carries the EXIF
 * preamble gives the orientation. Every structural fault throws ImageError::corrupt through
 * unreadable.
 */
#include "System/Graphics/detail/JpegHeader.h"

#include <cstring>
#include <string>

#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/Bytes.h"
#include "System/Graphics/detail/EncodedBytes.h"
#include "System/Graphics/detail/ExifOrientation.h"

namespace sys::detail {

namespace {

[[noreturn]] void unreadable(const std::string& why) {
    throw ImageError(ImageError::corrupt, "The JPEG image cannot be read: " + why + ".");
}

bool isFrameHeader(std::uint8_t marker) {
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

ImageHeader readJpegHeader(const EncodedBytes& bytes) {
    EncodedBytes::Reader reader(bytes);
    // Four bytes are the start marker plus room for at least one more marker.
    if (reader.remaining() < 4 || !startsWith(reader.take(2), 2, 0, "\xff\xd8", 2)) unreadable("it has no start marker");
    ImageHeader header;
    bool orientationSeen = false;
    for (;;) {
        // A marker, after any number of fill bytes.
        if (reader.remaining() < 2) unreadable("it ends before its frame header");
        // Each marker is 0xFF and a code. Any extra 0xFF before the code is fill and is consumed
        // by the loop below.
        if (*reader.take(1) != 0xFF) unreadable("a segment does not start with a marker");
        std::uint8_t marker = 0xFF;
        while (marker == 0xFF) {
            if (reader.remaining() < 1) unreadable("it ends before its frame header");
            marker = *reader.take(1);
        }
        // Markers that stand alone, without a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        // Start, end or start-of-scan before any frame header means no size can be read.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) unreadable("its image data comes before its frame header");
        if (reader.remaining() < 2) unreadable("it ends before its frame header");
        const std::uint16_t length = be16(reader.take(2));
        // The length counts its own two bytes, so a length of 17 leaves a body of 15. Zero or one
        // cannot hold even that.
        if (length < 2 || reader.remaining() < length - 2u) unreadable("a segment is cut short");
        const std::size_t body = length - 2u;
        if (isFrameHeader(marker)) {
            if (body < 6) unreadable("its frame header is cut short");
            const std::uint8_t* frame = reader.take(body);
            // The precision byte is 8 for common files. A value such as 12 needs two bytes per
            // sample.
            header.bytesPerSample = frame[0] > 8 ? 2 : 1;
            header.height = be16(frame + 1);
            header.width = be16(frame + 3);
            header.bands = frame[5];
            if (header.height == 0) unreadable("its frame header declares no height");
            if (header.bands != 1 && header.bands != 3 && header.bands != 4)
                unreadable("its frame has " + std::to_string(header.bands) + " components");
            // Progressive and lossless frames need every scan before a row is whole.
            header.interlaced = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            return header;
        }
        // The body must exceed the six-byte "Exif\0\0" preamble. take consumes the whole segment,
        // so no skip follows.
        if (marker == 0xE1 && !orientationSeen && body > 6) {
            const std::uint8_t* app1 = reader.take(body);
            if (std::memcmp(app1, "Exif\0\0", 6) == 0) {
                // Set only when the preamble matches, so a later EXIF block can still be read
                // after a non-EXIF APP1.
                orientationSeen = true;
                const int orientation = exifOrientation(app1 + 6, body - 6);
                if (orientation) header.orientation = orientation;
            }
            continue;
        }
        reader.skip(body);
    }
}

}  // namespace sys::detail
