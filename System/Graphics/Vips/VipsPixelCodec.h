#pragma once

#include <vips/vips8>

#include "System/Graphics/detail/PixelCodec.h"

namespace sys::detail {

// The codec module's one object: decodes and encodes pictures with libvips, reading encoded
// bytes where they lie (in memory or from a file, never copied) and our own formats from
// their row readers.
class VipsPixelCodec : public PixelCodec {
public:
    bool hasOperation(const char* nickname) const override;
    ImageHeader readHeader(const char* name, const char* loader, const EncodedInput& input) const override;
    void decodeAll(const PixelInput& input) const override;
    void encode(const PixelInput& input, const EncodeRequest& request, ByteSink& sink) const override;
    void render(const PixelInput& input, const PixelStep* steps, std::size_t stepCount, RowSink& rows) const override;

private:
    // A fresh picture over the input: sequential ones stream, random ones hold the picture.
    // jpegShrink > 1 decodes a JPEG that many times smaller (1, 2, 4 or 8).
    vips::VImage load(const PixelInput& input, bool sequential, int jpegShrink = 1) const;
};

}  // namespace sys::detail
