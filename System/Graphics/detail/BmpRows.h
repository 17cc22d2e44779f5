#pragma once

#include <memory>

#include "System/Graphics/detail/BmpCodec.h"
#include "System/Graphics/detail/EncodedBytes.h"
#include "System/Graphics/detail/PixelCodec.h"

namespace sys::detail {

// The rows of an uncompressed bitmap, read where they lie as the codec asks for them: a
// bitmap of any size is decoded in a few rows' worth of memory. Safe to use from several
// threads at once.
class BmpRows : public RowSource {
public:
    // Reads and checks the headers; throws ImageError as readBmpHeader does, and
    // ImageError::corrupt when the rows are cut short.
    explicit BmpRows(std::shared_ptr<const EncodedBytes> bytes);
    BmpRows(const BmpRows&) = delete;
    BmpRows& operator=(const BmpRows&) = delete;

    const BmpHeader& header() const { return header_; }

    std::uint32_t width() const override { return header_.width; }
    std::uint32_t height() const override { return header_.height; }
    int bands() const override { return header_.hasAlpha ? 4 : 3; }
    bool readRows(std::uint32_t first, std::uint32_t count, std::uint8_t* into, std::string& why) const override;

private:
    std::shared_ptr<const EncodedBytes> bytes_;
    BmpHeader header_;
    FileDescriptor file_;  // opened once for every reader
};

// The headers of bitmap bytes; the first bytes of a file are enough.
BmpHeader readBmpHeader(const EncodedBytes& bytes);

}  // namespace sys::detail
