// Image sniffing over any first bytes: a format, or none, whose content type names it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "System/Graphics/ImageFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto format = sys::sniffImageFormat(data, size)) {
        if (sys::imageFormatForTypeIdentifier(sys::typeIdentifier(*format)) != format) std::abort();
    }
    return 0;
}
