// The codec module's one exported symbol. Everything else in it is hidden, so its code and
// libvips' never meet the symbols of the program that loads it.
#include "System/Graphics/Vips/VipsPixelCodec.h"
#include "System/Graphics/Vips/VipsRuntime.h"

extern "C" __attribute__((visibility("default"))) const sys::detail::PixelCodec* corvale_pixel_codec_v2() {
    if (!sys::detail::startVips()) return nullptr;
    static const sys::detail::VipsPixelCodec codec;
    return &codec;
}
