#pragma once

#include <cstddef>
#include <cstdint>

namespace sys::detail {

// A cheap signature test: the eight bytes every PNG starts with.
bool looksLikePng(const std::uint8_t* bytes, std::size_t count);

// Checks that PNG bytes are whole without decoding a pixel: after the signature, every chunk
// is complete and its checksum matches, IHDR comes first, at least one IDAT follows, and IEND
// closes the file. That refuses a file cut short and a file with damaged bytes; bytes after
// IEND are ignored, as PNG readers do. (Whether the compressed stream inside IDAT inflates
// is known only by inflating it.) Throws ImageError::corrupt.
void checkPngChunks(const std::uint8_t* bytes, std::size_t count);

}  // namespace sys::detail
