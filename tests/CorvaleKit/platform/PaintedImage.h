/*
 * Builds in-memory test images whose every pixel is known: a few RGBA colour constants and a
 * template that fills a width by height buffer through a paint callback, then wraps it as a
 * premultiplied RGB CGImage.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "System/Graphics/CGImage.h"

namespace corvale::test {

using RGBA = std::array<std::uint8_t, 4>;

inline constexpr RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
    black{0, 0, 0, 255}, clear{0, 0, 0, 0};

// A picture painted by `colour(x, y)`, rows from the top: fixtures whose every pixel is known.
template <typename Paint>
std::shared_ptr<sys::CGImage> painted(std::size_t width, std::size_t height, Paint colour) {
    // Four bytes per pixel, zero-filled, handed to the image as a shared buffer.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const RGBA c = colour(x, y);
            // Row-major offset: pixel (x, y) starts at (y * width + x) * 4, so (2, 1) in a 5-wide
            // image starts at byte 28.
            std::copy(c.begin(), c.end(), bytes->begin() + static_cast<long>((y * width + x) * 4));
        }
    return sys::CGImage::create(width, height, 32, width * 4, sys::CGColorSpace::deviceRGB(),
                                sys::CGImageAlphaInfo::premultipliedLast, bytes);
}

}  // namespace corvale::test
