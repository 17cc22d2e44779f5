/*
 * Checks and holds decoded pixel buffers and converts them. create refuses unknown layouts and
 * short buffers before sharing the bytes. pixel reads one pixel and undoes premultiplication.
 * straightRGBA builds a whole straight RGBA copy, row by row for alpha-last 32-bit pictures and
 * pixel by pixel otherwise. cropping copies a clamped integral sub-rectangle into a new packed
 * buffer, and encoded hands the picture to ImageSource's encoder through detail::ImageRows.
 * Decoding goes the other way, with the source feeding a PixelRowsSink that builds the picture.
 */
#include "System/Graphics/CGImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "System/Foundation/Error.h"
#include "System/Graphics/detail/PixelCodec.h"
#include "System/Graphics/detail/PixelRows.h"

namespace sys {

namespace {

// Three layouts pass: 8-bit grey without alpha, 24-bit RGB without alpha, and 32-bit non-grey with
// alpha or a skipped byte, but never alphaOnly. A missing colour space counts as not grey, so 24
// and 32 bits pass without one but 8 bits do not.
bool layoutIsKnown(std::size_t bitsPerPixel, const std::optional<CGColorSpace>& space, CGImageAlphaInfo alpha) {
    const bool grey = space && space->model() == CGColorSpaceModel::monochrome;
    switch (bitsPerPixel) {
        case 8: return grey && alpha == CGImageAlphaInfo::none;
        case 24: return !grey && alpha == CGImageAlphaInfo::none;
        case 32: return !grey && alpha != CGImageAlphaInfo::none && alpha != CGImageAlphaInfo::alphaOnly;
        default: return false;
    }
}

}  // namespace

CGImage::CGImage(std::size_t width, std::size_t height, std::size_t bitsPerPixel, std::size_t bytesPerRow,
                 std::optional<CGColorSpace> space, CGImageAlphaInfo alphaInfo, Bytes bytes)
    : width_(width), height_(height), bitsPerPixel_(bitsPerPixel), bytesPerRow_(bytesPerRow),
      space_(std::move(space)), alphaInfo_(alphaInfo), bytes_(std::move(bytes)) {}

std::shared_ptr<CGImage> CGImage::create(std::size_t width, std::size_t height, std::size_t bitsPerPixel,
                                         std::size_t bytesPerRow, std::optional<CGColorSpace> space,
                                         CGImageAlphaInfo alphaInfo, Bytes bytes) {
    // These refusals come before any division, so pixelBytes below is always 1, 3 or 4.
    if (!bytes || width == 0 || height == 0 || !layoutIsKnown(bitsPerPixel, space, alphaInfo)) return nullptr;
    const std::size_t pixelBytes = bitsPerPixel / 8;
    // Written as a division so that width * pixelBytes cannot overflow. For example, bytesPerRow
    // 10 at 4 bytes a pixel admits widths up to 2. A bytesPerRow of 0 refuses every width, which
    // also keeps the next line from dividing by zero.
    if (width > bytesPerRow / pixelBytes) return nullptr;
    // Every row, the last included, must fit whole at bytesPerRow, even though the last row only
    // needs width * pixelBytes bytes.
    if (height > bytes->size() / bytesPerRow) return nullptr;
    return std::make_shared<CGImage>(width, height, bitsPerPixel, bytesPerRow, std::move(space), alphaInfo,
                                     std::move(bytes));
}

// Decodes with no steps. Any Error from the source becomes null, and the sink makes the picture
// from the rows it received.
std::shared_ptr<CGImage> CGImage::create(const ImageSource& source) {
    detail::PixelRowsSink sink;
    try {
        source.render(nullptr, 0, sink);
    } catch (const Error&) {
        return nullptr;
    }
    return sink.image();
}

bool CGImage::hasAlpha() const {
    switch (alphaInfo_) {
        case CGImageAlphaInfo::premultipliedLast:
        case CGImageAlphaInfo::premultipliedFirst:
        case CGImageAlphaInfo::last:
        case CGImageAlphaInfo::first: return true;
        default: return false;
    }
}

// No bounds check: x and y must lie inside the picture.
std::array<std::uint8_t, 4> CGImage::pixel(std::size_t x, std::size_t y) const {
    const std::uint8_t* p = bytes_->data() + y * bytesPerRow_ + x * (bitsPerPixel_ / 8);
    if (bitsPerPixel_ == 8) return {p[0], p[0], p[0], 255};
    if (bitsPerPixel_ == 24) return {p[0], p[1], p[2], 255};
    // Alpha-first layouts, whether the first byte is alpha or skipped, put the colour after the
    // first byte.
    const bool alphaFirst = alphaInfo_ == CGImageAlphaInfo::premultipliedFirst || alphaInfo_ == CGImageAlphaInfo::first ||
                            alphaInfo_ == CGImageAlphaInfo::noneSkipFirst;
    const std::uint8_t* c = alphaFirst ? p + 1 : p;
    // A skipped byte is read as opaque whatever it holds.
    const std::uint8_t a = hasAlpha() ? (alphaFirst ? p[0] : p[3]) : 255;
    std::array<std::uint8_t, 4> out{c[0], c[1], c[2], a};
    const bool premultiplied =
        alphaInfo_ == CGImageAlphaInfo::premultipliedLast || alphaInfo_ == CGImageAlphaInfo::premultipliedFirst;
    // Unpremultiplies with rounding. Colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha
    // 0 gives black, and the min keeps a colour larger than its alpha from wrapping.
    if (premultiplied && a != 255) {
        for (int i = 0; i < 3; ++i)
            out[i] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255, (c[i] * 255 + a / 2) / a));
    }
    return out;
}

std::vector<std::uint8_t> CGImage::straightRGBA() const {
    std::vector<std::uint8_t> out(width_ * height_ * 4);
    std::uint8_t* at = out.data();
    const bool last = alphaInfo_ == CGImageAlphaInfo::premultipliedLast || alphaInfo_ == CGImageAlphaInfo::last ||
                      alphaInfo_ == CGImageAlphaInfo::noneSkipLast;
    // Fast path: the alpha-last rows are copied whole, and only the pixels that need it are fixed
    // afterwards.
    if (bitsPerPixel_ == 32 && last) {
        // The layout pictures are decoded to: rows copied, only translucent pixels worked on.
        const bool skip = alphaInfo_ == CGImageAlphaInfo::noneSkipLast;
        const bool premultiplied = alphaInfo_ == CGImageAlphaInfo::premultipliedLast;
        for (std::size_t y = 0; y < height_; ++y) {
            std::uint8_t* row = at + y * width_ * 4;
            std::memcpy(row, bytes_->data() + y * bytesPerRow_, width_ * 4);
            for (std::size_t x = 0; x < width_; ++x) {
                std::uint8_t* p = row + x * 4;
                // A skipped byte can hold anything, so it is forced opaque.
                if (skip) p[3] = 255;
                else if (premultiplied && p[3] != 255) {
                    // Only translucent premultiplied pixels go through pixel(); opaque ones are
                    // already straight.
                    const auto straight = pixel(x, y);
                    std::memcpy(p, straight.data(), 4);
                }
            }
        }
        return out;
    }
    // Every other layout goes pixel by pixel through pixel(), which expands grey and RGB and
    // reorders alpha-first pixels.
    for (std::size_t y = 0; y < height_; ++y)
        for (std::size_t x = 0; x < width_; ++x, at += 4) {
            const auto p = pixel(x, y);
            std::memcpy(at, p.data(), 4);
        }
    return out;
}

std::shared_ptr<CGImage> CGImage::cropping(const CGRect& rect) const {
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width) ||
        !std::isfinite(rect.size.height))
        return nullptr;
    // The platform takes the integral rectangle that holds the one given.
    const double left = std::max(0.0, std::floor(std::min(rect.origin.x, rect.origin.x + rect.size.width)));
    const double top = std::max(0.0, std::floor(std::min(rect.origin.y, rect.origin.y + rect.size.height)));
    const double right = std::min(static_cast<double>(width_), std::ceil(std::max(rect.origin.x, rect.origin.x + rect.size.width)));
    const double bottom = std::min(static_cast<double>(height_), std::ceil(std::max(rect.origin.y, rect.origin.y + rect.size.height)));
    // The rectangle is widened to whole pixels. x 1.5 with width 2 covers columns 1 to 4 (the
    // floor of 1.5 and the ceiling of 3.5), so three pixels. A rectangle with nothing left after
    // clamping gives null.
    if (right <= left || bottom <= top) return nullptr;
    const auto x = static_cast<std::size_t>(left), y = static_cast<std::size_t>(top);
    const auto w = static_cast<std::size_t>(right - left), h = static_cast<std::size_t>(bottom - top);
    const std::size_t pixelBytes = bitsPerPixel_ / 8, rowBytes = w * pixelBytes;
    // The copy is packed: its bytesPerRow becomes w * pixelBytes, whatever padding the source rows
    // had.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(rowBytes * h);
    for (std::size_t row = 0; row < h; ++row)
        std::memcpy(bytes->data() + row * rowBytes, bytes_->data() + (y + row) * bytesPerRow_ + x * pixelBytes,
                    rowBytes);
    return std::make_shared<CGImage>(w, h, bitsPerPixel_, rowBytes, space_, alphaInfo_, std::move(bytes));
}

// Any Error the encoder throws, whether for an unwritable format or a failed encode, becomes
// nullopt.
std::optional<Data> CGImage::encoded(ImageFormat format, const ImageEncodeOptions& options) const {
    detail::ImageRows rows(*this);
    try {
        return ImageSource::encode(rows, format, options);
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace sys
