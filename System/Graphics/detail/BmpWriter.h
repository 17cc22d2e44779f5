#pragma once

#include <cstdint>
#include <vector>

#include "System/Graphics/detail/BmpCodec.h"
#include "System/Graphics/detail/PixelCodec.h"

namespace sys::detail {

// Writes the rows it is given as an uncompressed bitmap to a sink. A bitmap is stored bottom
// row first while rows arrive top first, so the file is assembled whole before it goes on:
// the only memory it takes is the file itself.
class BmpWriter : public RowSink {
public:
    explicit BmpWriter(ByteSink& sink) : sink_(sink) {}

    bool begin(std::uint32_t width, std::uint32_t height, int bands, std::string& why) override;
    bool writeRows(std::uint32_t first, std::uint32_t count, const std::uint8_t* rows, std::string& why) override;
    bool finish(std::string& why) override;

private:
    ByteSink& sink_;
    BmpLayout layout_;
    std::uint32_t width_ = 0, height_ = 0;
    int bands_ = 3;
    std::vector<std::uint8_t> file_;
};

}  // namespace sys::detail
