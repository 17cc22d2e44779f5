/*
 * Adapts the bitmap codec to ImageDecoder. The headers are parsed when the decoder is built, so
 * damaged input throws before any load, and load decodes the whole picture into a libvips image
 * tagged as sRGB.
 */
#include "System/Graphics/detail/BmpDecoder.h"

#include <vips/vips8>

namespace sys::detail {

using vips::VImage;

std::unique_ptr<ImageDecoder> BmpDecoder::create(const ImageFormatRow& /*row*/, std::shared_ptr<const Data> bytes) {
    return std::make_unique<BmpDecoder>(std::move(bytes));
}

BmpDecoder::BmpDecoder(std::shared_ptr<const Data> bytes)
    : bytes_(std::move(bytes)), header_(readBmpHeader(bytes_->bytes(), bytes_->count())) {}

ImageDecoder::Header BmpDecoder::readHeader() const {
    Header header;
    header.width = header_.width;
    header.height = header_.height;
    header.hasAlpha = header_.hasAlpha;
    return header;
}

VImage BmpDecoder::load(bool /*sequential*/) const {
    auto pixels = decodeBmp(bytes_->bytes(), bytes_->count(), header_);
    const int bands = header_.hasAlpha ? 4 : 3;
    // The copy leaves the image independent of the local pixel buffer, which is freed on return;
    // the band count follows hasAlpha, as in convertBmpRow.
    VipsImage* image = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), static_cast<int>(header_.width),
                                                       static_cast<int>(header_.height), bands, VIPS_FORMAT_UCHAR);
    if (!image) throw vips::VError();
    VImage result(image);
    return result.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

}  // namespace sys::detail
