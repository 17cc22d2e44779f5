#include "System/Graphics/detail/ExifOrientation.h"

#include "System/Graphics/detail/Bytes.h"

namespace sys::detail {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

// Where the orientation's value lies in the block, with the block's byte order; 0 when the
// block has no orientation tag of the usual form (one short).
std::size_t orientationOffset(const std::uint8_t* exif, std::size_t count, bool& bigEndian) {
    if (!exif || count < 8) return 0;
    if (startsWith(exif, count, 0, "II*\0", 4)) bigEndian = false;
    else if (startsWith(exif, count, 0, "MM\0*", 4)) bigEndian = true;
    else return 0;
    auto u16 = [&](std::size_t at) { return bigEndian ? be16(exif + at) : le16(exif + at); };
    auto u32 = [&](std::size_t at) { return bigEndian ? be32(exif + at) : le32(exif + at); };
    const std::uint64_t directory = u32(4);
    if (directory < 8 || directory + 2 > count) return 0;
    const std::uint16_t entries = u16(static_cast<std::size_t>(directory));
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + 2 + std::uint64_t{12} * i;
        if (entry + 12 > count) return 0;
        const auto at = static_cast<std::size_t>(entry);
        if (u16(at) != kOrientationTag) continue;
        if (u16(at + 2) != kShortType || u32(at + 4) != 1) return 0;
        return at + 8;  // a single short sits in the entry's first two value bytes
    }
    return 0;
}

}  // namespace

int exifOrientation(const std::uint8_t* exif, std::size_t count) {
    bool bigEndian = false;
    const std::size_t at = orientationOffset(exif, count, bigEndian);
    if (at == 0) return 0;
    const int value = bigEndian ? be16(exif + at) : le16(exif + at);
    return value >= 1 && value <= 8 ? value : 0;
}

bool setExifOrientation(std::uint8_t* exif, std::size_t count, int orientation) {
    bool bigEndian = false;
    const std::size_t at = orientationOffset(exif, count, bigEndian);
    if (at == 0 || orientation < 1 || orientation > 8) return false;
    exif[at] = static_cast<std::uint8_t>(bigEndian ? 0 : orientation);
    exif[at + 1] = static_cast<std::uint8_t>(bigEndian ? orientation : 0);
    return true;
}

}  // namespace sys::detail
