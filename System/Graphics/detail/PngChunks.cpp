#include "System/Graphics/detail/PngChunks.h"

#include <string>

#include <zlib.h>

#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/Bytes.h"

namespace sys::detail {

namespace {

[[noreturn]] void damaged(const std::string& why) {
    throw ImageError(ImageError::corrupt, "The PNG image is damaged: " + why + ".");
}

bool isLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool looksLikePng(const std::uint8_t* bytes, std::size_t count) {
    return startsWith(bytes, count, 0, "\x89PNG\r\n\x1a\n", 8);
}

void checkPngChunks(const std::uint8_t* bytes, std::size_t count) {
    constexpr std::size_t kSignature = 8;
    if (!looksLikePng(bytes, count)) damaged("it has no PNG signature");
    std::size_t at = kSignature;
    bool first = true, sawData = false;
    for (;;) {
        // Length, type, data, checksum.
        if (count - at < 12) damaged("it is cut short");
        const std::uint32_t length = be32(bytes + at);
        const std::uint8_t* type = bytes + at + 4;
        if (length > 0x7fffffffu) damaged("a chunk declares an impossible length");
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            damaged("a chunk has no valid type");
        if (count - at - 12 < length) damaged("it is cut short");
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        const auto crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), type, length + 4));
        if (crc != be32(type + 4 + length)) damaged("the " + std::string(name) + " chunk fails its checksum");
        if (first && (name != "IHDR" || length != 13)) damaged("it does not start with its header");
        if (!first && name == "IHDR") damaged("it has a second header");
        first = false;
        if (name == "IDAT") sawData = true;
        if (name == "IEND") {
            if (!sawData) damaged("it holds no image data");
            return;
        }
        at += 12 + length;
    }
}

}  // namespace sys::detail
