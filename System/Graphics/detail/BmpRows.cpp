/*
 * Serves the rows of an uncompressed bitmap on demand, converted to packed RGB or RGBA, either
 * straight from memory or read from the file one stored row at a time. The constructor parses the
 * headers from the first bytes and checks that every row lies within the bytes before it opens the
 * file once.
 */
#include "System/Graphics/detail/BmpRows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"

namespace sys::detail {

namespace {

// The file header and the largest bitmap header with its colour masks.
constexpr std::size_t kHeaderBytes = 14 + 124 + 16;

}  // namespace

BmpHeader readBmpHeader(const EncodedBytes& bytes) {
    EncodedBytes::Reader reader(bytes);
    // At most 154 bytes are taken, which covers the largest DIB header and the masks at bytes 54
    // to 70; a shorter input passes its own length so readBmpHeader can reject it.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.count(), kHeaderBytes));
    return readBmpHeader(reader.take(length), length);
}

BmpRows::BmpRows(std::shared_ptr<const EncodedBytes> bytes)
    : bytes_(std::move(bytes)), header_(readBmpHeader(*bytes_)) {
    checkBmpData(header_, bytes_->count());
    file_ = bytes_->openFile();
}

bool BmpRows::readRows(std::uint32_t first, std::uint32_t count, std::uint8_t* into, std::string& why) const {
    const std::size_t packed = std::size_t{header_.width} * static_cast<std::size_t>(bands());
    // Each call has its own row buffer, so concurrent readers share only the descriptor; no buffer
    // is needed in memory.
    std::vector<std::uint8_t> stored(bytes_->inMemory() ? 0 : header_.stride);
    for (std::uint32_t y = first; y < first + count; ++y, into += packed) {
        // Rows are stored bottom-up unless the header says otherwise.
        const std::uint32_t row = header_.topDown ? y : header_.height - 1 - y;
        const std::uint64_t at = header_.pixelOffset + header_.stride * row;
        const std::uint8_t* src = nullptr;
        if (bytes_->inMemory()) {
            src = bytes_->memory() + at;
        } else {
            const long long n = readAt(file_.get(), at, stored.data(), stored.size());
            if (n != static_cast<long long>(stored.size())) {
                why = n < 0 ? std::strerror(errno) : "the file was cut short while it was read";
                return false;
            }
            src = stored.data();
        }
        convertBmpRow(header_, src, into);
    }
    return true;
}

}  // namespace sys::detail
