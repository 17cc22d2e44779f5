/*
 * Collects rows into a complete bitmap in memory and hands it to the sink in one write. begin must
 * come first, then writeRows for any rows, then finish.
 */
#include "System/Graphics/detail/BmpWriter.h"

#include "System/Graphics/ImageError.h"

namespace sys::detail {

bool BmpWriter::begin(std::uint32_t width, std::uint32_t height, int bands, std::string& why) {
    try {
        layout_ = bmpLayout(width, height, bands);
    } catch (const ImageError& error) {
        why = error.localizedDescription();
        return false;
    }
    width_ = width;
    height_ = height;
    bands_ = bands;
    file_ = layout_.header;
    // The buffer grows to the whole file: the header first, then zero bytes for the rows.
    file_.resize(static_cast<std::size_t>(layout_.total));
    return true;
}

bool BmpWriter::writeRows(std::uint32_t first, std::uint32_t count, const std::uint8_t* rows, std::string& why) {
    // Summed in 64 bits, so first + count cannot wrap past this check.
    if (first + std::uint64_t{count} > height_) {
        why = "more rows than the picture has";
        return false;
    }
    const std::size_t packed = std::size_t{width_} * static_cast<std::size_t>(bands_);
    for (std::uint32_t y = first; y < first + count; ++y, rows += packed) {
        // Row y lands at stored row height - 1 - y, so with height 4, y 0 goes to header + 3 ×
        // stride.
        const std::uint64_t at = layout_.header.size() + layout_.stride * (height_ - 1 - y);
        storeBmpRow(rows, width_, bands_, file_.data() + at);
    }
    return true;
}

bool BmpWriter::finish(std::string& why) {
    if (!sink_.write(file_.data(), file_.size())) {
        why = "the output could not be written";
        return false;
    }
    // Assigning an empty vector releases the file's memory once it is written.
    file_ = {};
    return true;
}

}  // namespace sys::detail
