#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct inflate_state;

namespace sys::detail {

// Checks a PNG's compressed image data without keeping a pixel: the zlib stream held by the
// IDAT chunks is inflated piece by piece into a small window and thrown away, and must give
// exactly the bytes the header implies (every row of every interlace pass, each starting
// with a known filter type), end where it says it ends and match its checksum. A file whose
// chunks are whole can still hold data no decoder can read; this is how it is told.
class PngImageData {
public:
    // The header's fields; throws ImageError::corrupt for a combination PNG does not allow.
    PngImageData(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, bool interlaced);
    ~PngImageData();
    PngImageData(const PngImageData&) = delete;
    PngImageData& operator=(const PngImageData&) = delete;

    // The inflated size the header implies.
    std::uint64_t expectedSize() const { return expected_; }
    // The bytes of a row, its filter type included (of the first pass, for an interlaced picture).
    std::uint64_t rowBytes() const { return rowBytes_; }

    // The next piece of compressed data, in file order. Throws ImageError::corrupt as soon
    // as the data is known to be bad.
    void feed(const std::uint8_t* bytes, std::size_t count);
    // After the last IDAT chunk: throws ImageError::corrupt unless the stream ended whole.
    void finish();

private:
    void take(const std::uint8_t* bytes, std::size_t count);
    void startPass();

    std::uint32_t width_, height_;
    int bitsPerPixel_;
    bool interlaced_;
    std::uint64_t expected_ = 0;
    std::uint64_t produced_ = 0;
    bool ended_ = false;
    // Where the next row starts: the pass, its row bytes and rows, and what is left of them.
    int pass_ = 0;
    std::uint64_t rowBytes_ = 0;
    std::uint64_t rowsLeft_ = 0;
    std::uint64_t leftInRow_ = 0;
    std::unique_ptr<inflate_state> state_;
    std::unique_ptr<std::uint8_t[]> window_;
};

}  // namespace sys::detail
