#pragma once

#include <memory>

#include <vips/vips.h>

#include "System/Foundation/Data.h"
#include "System/Graphics/detail/ImageDecoder.h"

namespace sys::detail {

struct ImageFormatRow;

// Reads a format through the libvips loader its row names ("pngload_buffer", ...). The bytes
// are never copied: libvips reads them where they lie, and a loader it caches keeps them alive.
class VipsDecoder : public ImageDecoder {
public:
    static std::unique_ptr<ImageDecoder> create(const ImageFormatRow& row, std::shared_ptr<const Data> bytes);

    VipsDecoder(const ImageFormatRow& row, std::shared_ptr<const Data> bytes);
    ~VipsDecoder() override;
    VipsDecoder(const VipsDecoder&) = delete;
    VipsDecoder& operator=(const VipsDecoder&) = delete;

    Header readHeader() const override;
    vips::VImage load(bool sequential) const override;

private:
    const ImageFormatRow& row_;
    VipsBlob* blob_;
};

}  // namespace sys::detail
