/*
 * Rewrites an encoded PNG as it streams through, in pieces of any size. The signature and each
 * chunk's 8-byte head are gathered in head_, then the chunk's data and CRC are counted down in
 * left_. The first eXIf chunk is held whole, and its orientation is set to 1 with a new CRC before
 * it is passed on. Any later eXIf chunk is dropped, every other chunk goes on as it arrives, and
 * after IEND all bytes pass straight through. write returns false as soon as the next sink's write
 * does.
 */
#include "System/Graphics/detail/PngExifFilter.h"

#include <isa-l/crc.h>

#include <algorithm>
#include <cstring>

#include "System/Graphics/detail/Bytes.h"
#include "System/Graphics/detail/ExifOrientation.h"

namespace sys::detail {

bool PngExifFilter::write(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        if (state_ == State::rest) return next_.write(bytes, count);
        if (state_ == State::signature || state_ == State::head) {
            // The signature and each chunk's length and type are eight bytes.
            const std::size_t n = std::min(count, sizeof head_ - have_);
            std::memcpy(head_ + have_, bytes, n);
            have_ += n;
            bytes += n;
            count -= n;
            if (have_ < sizeof head_) return true;
            have_ = 0;
            if (state_ == State::signature) {
                if (!next_.write(head_, 8)) return false;
                state_ = State::head;
                continue;
            }
            // Four is added for the CRC. Keeping the count in 64 bits stops a length of 0xffffffff
            // plus 4 from wrapping.
            left_ = std::uint64_t{be32(head_)} + 4;
            const bool exif = std::memcmp(head_ + 4, "eXIf", 4) == 0;
            drop_ = exif && seenExif_;
            hold_ = exif && !seenExif_;
            seenExif_ = seenExif_ || exif;
            if (hold_) held_.assign(head_, head_ + 8);
            else if (!drop_ && !next_.write(head_, 8)) return false;
            state_ = State::body;
            continue;
        }
        // The chunk's data and checksum.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, left_));
        if (hold_) held_.insert(held_.end(), bytes, bytes + n);
        else if (!drop_ && !next_.write(bytes, n)) return false;
        bytes += n;
        count -= n;
        left_ -= n;
        if (left_ == 0 && !endChunk()) return false;
    }
    return true;
}

bool PngExifFilter::endChunk() {
    const bool last = std::memcmp(head_ + 4, "IEND", 4) == 0;
    state_ = last ? State::rest : State::head;
    if (!hold_) return true;
    hold_ = false;
    std::uint8_t* data = held_.data() + 8;
    // held_ is the 8-byte head, then the data, then the 4-byte CRC.
    const std::size_t length = held_.size() - 12;
    // Only an orientation above 1 is rewritten; otherwise the chunk goes on unchanged.
    if (exifOrientation(data, length) > 1) {
        setExifOrientation(data, length, 1);
        // The new CRC covers the type and the data, and is stored big-endian after the data.
        const std::uint32_t crc = crc32_gzip_refl(0, held_.data() + 4, length + 4);
        for (int i = 0; i < 4; ++i) held_[8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    return next_.write(held_.data(), held_.size());
}

}  // namespace sys::detail
