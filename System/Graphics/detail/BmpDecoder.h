#pragma once

#include <memory>

#include "System/Foundation/Data.h"
#include "System/Graphics/detail/BmpCodec.h"
#include "System/Graphics/detail/ImageDecoder.h"

namespace sys::detail {

struct ImageFormatRow;

// Reads Windows bitmaps with our own codec; libvips would read them only through the
// general-purpose converter we keep blocked.
class BmpDecoder : public ImageDecoder {
public:
    // Reads the headers at once; throws ImageError as readBmpHeader does.
    static std::unique_ptr<ImageDecoder> create(const ImageFormatRow& row, std::shared_ptr<const Data> bytes);

    explicit BmpDecoder(std::shared_ptr<const Data> bytes);

    Header readHeader() const override;
    // The whole picture at once, whatever the access: the codec has no streaming reader.
    vips::VImage load(bool sequential) const override;

private:
    std::shared_ptr<const Data> bytes_;
    BmpHeader header_;
};

}  // namespace sys::detail
