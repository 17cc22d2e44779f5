#include "System/Graphics/detail/PngImageData.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <span>

#include "System/Graphics/detail/PngChunks.h"

namespace sys::detail {

namespace {

// Inflated bytes are looked at once and dropped: the window need only be large enough that
// each call to the inflater does a good amount of work.
constexpr std::size_t kWindow = std::size_t{64} << 10;

struct Pass {
    std::uint32_t x0, dx, y0, dy;
};
// Adam7: where each of the seven passes starts and how far it steps.
constexpr Pass kAdam7[7] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                            {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 1, 0, 1};

std::uint64_t span(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
    return size > start ? (std::uint64_t{size} - start + step - 1) / step : 0;
}

int samplesPerPixel(int colourType) {
    switch (colourType) {
        case 0: return 1;  // grey
        case 2: return 3;  // RGB
        case 3: return 1;  // palette index
        case 4: return 2;  // grey and alpha
        case 6: return 4;  // RGBA
        default: return 0;
    }
}

bool allowedDepth(int colourType, int depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

}  // namespace

PngImageData::PngImageData(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                           bool interlaced)
    : width_(width), height_(height), bitsPerPixel_(samplesPerPixel(colourType) * bitDepth),
      interlaced_(interlaced) {
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        pngDamaged("its header declares an impossible size");
    if (!allowedDepth(colourType, bitDepth)) pngDamaged("its header declares an unknown pixel layout");
    for (const Pass& pass : interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWhole, 1)) {
        const std::uint64_t columns = span(width, pass.x0, pass.dx), rows = span(height, pass.y0, pass.dy);
        if (columns && rows) expected_ += rows * (1 + (columns * static_cast<std::uint64_t>(bitsPerPixel_) + 7) / 8);
    }
    // Both are filled before use: no need to clear them first.
    state_.reset(new inflate_state);
    isal_inflate_init(state_.get());
    // The zlib wrapper is read and its Adler-32 checksum checked at the end.
    state_->crc_flag = ISAL_ZLIB;
    window_.reset(new std::uint8_t[kWindow]);
    pass_ = -1;
    startPass();
}

PngImageData::~PngImageData() = default;

void PngImageData::startPass() {
    // The next pass that has pixels; passes of an interlaced picture can be empty.
    const int passes = interlaced_ ? 7 : 1;
    while (++pass_ < passes) {
        const Pass& pass = interlaced_ ? kAdam7[pass_] : kWhole;
        const std::uint64_t columns = span(width_, pass.x0, pass.dx);
        rowsLeft_ = span(height_, pass.y0, pass.dy);
        if (columns && rowsLeft_) {
            rowBytes_ = 1 + (columns * static_cast<std::uint64_t>(bitsPerPixel_) + 7) / 8;
            return;
        }
    }
    rowsLeft_ = 0;
}

void PngImageData::take(const std::uint8_t* bytes, std::size_t count) {
    if (count > expected_ - produced_) pngDamaged("its image data is larger than its header implies");
    produced_ += count;
    while (count > 0) {
        if (leftInRow_ == 0) {
            // A row starts with its filter type, one of five.
            if (rowsLeft_ == 0) startPass();
            if (*bytes > 4) pngDamaged("a row of its image data has an unknown filter type");
            --rowsLeft_;
            leftInRow_ = rowBytes_ - 1;
            ++bytes;
            --count;
            continue;
        }
        const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(count, leftInRow_));
        bytes += skip;
        count -= skip;
        leftInRow_ -= skip;
    }
}

void PngImageData::feed(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    if (ended_) pngDamaged("its image data goes on after the compressed stream ends");
    state_->next_in = const_cast<std::uint8_t*>(bytes);
    state_->avail_in = static_cast<std::uint32_t>(count);
    for (;;) {
        state_->next_out = window_.get();
        state_->avail_out = static_cast<std::uint32_t>(kWindow);
        const int result = isal_inflate(state_.get());
        if (result != ISAL_DECOMP_OK) pngDamaged("its compressed image data does not inflate");
        take(window_.get(), kWindow - state_->avail_out);
        if (state_->block_state == ISAL_BLOCK_FINISH) {
            ended_ = true;
            if (state_->avail_in > 0) pngDamaged("its image data goes on after the compressed stream ends");
            return;
        }
        // A full window may leave more to give; otherwise the input is used up.
        if (state_->avail_out > 0 && state_->avail_in == 0) return;
    }
}

void PngImageData::finish() {
    if (!ended_) pngDamaged("its compressed image data is cut short");
    if (produced_ != expected_) pngDamaged("its image data is smaller than its header implies");
}

}  // namespace sys::detail
