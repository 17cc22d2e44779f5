#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "System/Graphics/detail/PixelCodec.h"

namespace sys::detail {

// Passes an encoded PNG on to another sink with at most one eXIf chunk, which the format
// requires (libvips' PNG writer repeats the chunk after the image data), and with that
// chunk's orientation set to the one the written pixels have: they are always upright. Every
// other byte goes on unchanged, as it arrives.
class PngExifFilter : public ByteSink {
public:
    explicit PngExifFilter(ByteSink& next) : next_(next) {}

    bool write(const std::uint8_t* bytes, std::size_t count) override;

private:
    enum class State { signature, head, body, rest };
    bool endChunk();

    ByteSink& next_;
    State state_ = State::signature;
    std::uint8_t head_[8] = {};
    std::size_t have_ = 0;       // bytes of the signature or chunk head gathered
    std::uint64_t left_ = 0;     // bytes of the chunk's data and checksum still to come
    bool drop_ = false;          // a repeated eXIf chunk: none of it goes on
    bool hold_ = false;          // the first eXIf chunk: held whole, then mended
    std::vector<std::uint8_t> held_;
    bool seenExif_ = false;
};

}  // namespace sys::detail
