/*
 * Adapts pixels to and from a codec that works row by row. RGBARows and ImageRows are row sources:
 * each gives its size, its band count and a run of rows copied into a caller's buffer.
 * PixelRowsSink is the row sink: begin sizes its buffer, writeRows copies rows in at their
 * offsets, and afterwards the rows can be read out as straight RGBA or as a CGImage. begin has to
 * come before any writeRows, since the row length and buffer size come from it.
 */
#include "System/Graphics/detail/PixelRows.h"

#include <cstring>

#include "System/Graphics/CGImage.h"

namespace sys::detail {

bool RGBARows::readRows(std::uint32_t first, std::uint32_t count, std::uint8_t* into, std::string& /*why*/) const {
    const std::size_t rowBytes = std::size_t{width_} * 4;
    // Rows lie back to back, width × 4 bytes each: with width 10, rows 3 and 4 start at byte 120
    // and fill 80 bytes of `into`.
    std::memcpy(into, pixels_ + rowBytes * first, rowBytes * count);
    return true;
}

std::uint32_t ImageRows::width() const { return static_cast<std::uint32_t>(image_.width()); }
std::uint32_t ImageRows::height() const { return static_cast<std::uint32_t>(image_.height()); }

int ImageRows::bands() const {
    // An 8-bit-per-pixel image is taken as one grey band, and any other as RGB or RGBA according
    // to its alpha.
    if (image_.bitsPerPixel() == 8) return 1;
    return image_.hasAlpha() ? 4 : 3;
}

bool ImageRows::readRows(std::uint32_t first, std::uint32_t count, std::uint8_t* into, std::string& /*why*/) const {
    const int b = bands();
    for (std::uint32_t y = first; y < first + count; ++y) {
        if (b == 1) {
            // Grey rows are read bytesPerRow apart, but only width bytes of each go out, so the
            // rows written are packed.
            std::memcpy(into, image_.bytes().data() + y * image_.bytesPerRow(), image_.width());
            into += image_.width();
            continue;
        }
        for (std::size_t x = 0; x < image_.width(); ++x) {
            const auto p = image_.pixel(x, y);
            std::memcpy(into, p.data(), static_cast<std::size_t>(b));
            into += b;
        }
    }
    return true;
}

bool PixelRowsSink::begin(std::uint32_t width, std::uint32_t height, int bands, std::string& why) {
    // Only 3 or 4 bands are accepted; a grey result fails here with `why` set.
    if (bands != 3 && bands != 4) {
        why = "the picture has " + std::to_string(bands) + " bands";
        return false;
    }
    width_ = width;
    height_ = height;
    bands_ = bands;
    // One buffer for the whole picture: 100 × 50 × 3 = 15000 bytes.
    rows_.resize(std::size_t{width} * height * static_cast<std::size_t>(bands));
    return true;
}

bool PixelRowsSink::writeRows(std::uint32_t first, std::uint32_t count, const std::uint8_t* rows, std::string& /*why*/) {
    const std::size_t rowBytes = std::size_t{width_} * static_cast<std::size_t>(bands_);
    std::memcpy(rows_.data() + rowBytes * first, rows, rowBytes * count);
    return true;
}

bool PixelRowsSink::finish(std::string& /*why*/) { return true; }

std::vector<std::uint8_t> PixelRowsSink::straightRGBA() const {
    if (bands_ == 4) return rows_;
    std::vector<std::uint8_t> out(std::size_t{width_} * height_ * 4);
    // Each 3-byte pixel becomes four bytes with an opaque alpha.
    for (std::size_t i = 0, j = 0; i < rows_.size(); i += 3, j += 4) {
        std::memcpy(out.data() + j, rows_.data() + i, 3);
        out[j + 3] = 255;
    }
    return out;
}

std::vector<std::uint8_t> PixelRowsSink::takeStraightRGBA() {
    if (bands_ == 4) return std::move(rows_);
    return straightRGBA();
}

std::shared_ptr<CGImage> PixelRowsSink::image() const {
    // Before begin, or for an empty picture, there is no image.
    if (width_ == 0 || height_ == 0) return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(straightRGBA());
    if (bands_ == 4) {
        for (std::size_t i = 0; i < bytes->size(); i += 4) {
            std::uint8_t* p = bytes->data() + i;
            if (p[3] == 255) continue;
            // Premultiplied with rounding: colour 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100. Opaque pixels are skipped because they would not change.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * p[3] + 127) / 255);
        }
    }
    return CGImage::create(width_, height_, 32, std::size_t{width_} * 4, CGColorSpace::deviceRGB(),
                           bands_ == 4 ? CGImageAlphaInfo::premultipliedLast : CGImageAlphaInfo::noneSkipLast,
                           std::move(bytes));
}

}  // namespace sys::detail
