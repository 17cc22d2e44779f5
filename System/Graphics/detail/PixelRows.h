#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "System/Graphics/detail/PixelCodec.h"

namespace sys {
class CGImage;
}

namespace sys::detail {

// Rows of straight RGBA pixels in memory, four bytes a pixel, handed to the codec.
class RGBARows : public RowSource {
public:
    RGBARows(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels)
        : width_(width), height_(height), pixels_(pixels) {}
    std::uint32_t width() const override { return width_; }
    std::uint32_t height() const override { return height_; }
    int bands() const override { return 4; }
    bool readRows(std::uint32_t first, std::uint32_t count, std::uint8_t* into, std::string& why) const override;

private:
    std::uint32_t width_, height_;
    const std::uint8_t* pixels_;
};

// A CGImage's rows: grey as one band, colour as RGB or straight RGBA.
class ImageRows : public RowSource {
public:
    explicit ImageRows(const CGImage& image) : image_(image) {}
    std::uint32_t width() const override;
    std::uint32_t height() const override;
    int bands() const override;
    bool readRows(std::uint32_t first, std::uint32_t count, std::uint8_t* into, std::string& why) const override;

private:
    const CGImage& image_;
};

// Collects the rows the codec makes (8-bit RGB or RGBA).
class PixelRowsSink : public RowSink {
public:
    bool begin(std::uint32_t width, std::uint32_t height, int bands, std::string& why) override;
    bool writeRows(std::uint32_t first, std::uint32_t count, const std::uint8_t* rows, std::string& why) override;
    bool finish(std::string& why) override;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // As a CGImage in device RGB: premultiplied when there is alpha, a skipped byte without.
    std::shared_ptr<CGImage> image() const;
    // As straight RGBA, four bytes a pixel.
    std::vector<std::uint8_t> straightRGBA() const;
    // The same, taking the rows collected (no copy when they are RGBA already).
    std::vector<std::uint8_t> takeStraightRGBA();

private:
    std::uint32_t width_ = 0, height_ = 0;
    int bands_ = 4;
    std::vector<std::uint8_t> rows_;
};

}  // namespace sys::detail
