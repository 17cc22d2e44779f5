// The PNG chunk walk over any bytes: whole or refused with an image error, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/PngChunks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        sys::detail::checkPngChunks(data, size);
    } catch (const sys::ImageError& e) {
        if (e.code() != sys::ImageError::corrupt) std::abort();
    }
    return 0;
}
