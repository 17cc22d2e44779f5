#include "System/Graphics/detail/PngWriter.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "System/Dispatch/DispatchQueue.h"

namespace sys::detail {

namespace {

constexpr std::size_t kBandBytes = std::size_t{256} << 10;

void putBe32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// Deflates `in` whole with ISA-L into `out`: raw deflate (or zlib with its header and
// checksum), ending the stream when `last`, else on a byte boundary with no back-reference
// into what follows. False when the compressor fails.
bool deflate(const std::uint8_t* in, std::size_t count, int level, bool last, bool zlib,
             std::vector<std::uint8_t>& out, std::size_t offset = 0) {
    isal_zstream stream;
    isal_deflate_init(&stream);
    // The smaller buffers: a band is a few hundred kilobytes.
    std::vector<std::uint8_t> levelBuffer(level >= 2 ? ISAL_DEF_LVL2_SMALL : ISAL_DEF_LVL1_SMALL);
    stream.level = static_cast<std::uint32_t>(level >= 2 ? 2 : 1);
    stream.level_buf = levelBuffer.data();
    stream.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
    stream.gzip_flag = zlib ? IGZIP_ZLIB : IGZIP_DEFLATE;
    stream.end_of_stream = last ? 1 : 0;
    stream.flush = last ? NO_FLUSH : FULL_FLUSH;
    stream.next_in = const_cast<std::uint8_t*>(in);
    stream.avail_in = static_cast<std::uint32_t>(count);
    // Data that does not compress grows a little; most of it shrinks.
    out.resize(offset + count + count / 8 + 1024);
    std::size_t produced = offset;
    for (;;) {
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<std::uint32_t>(out.size() - produced);
        if (isal_deflate(&stream) != COMP_OK) return false;
        produced = out.size() - stream.avail_out;
        const bool flushed = stream.avail_in == 0 && stream.avail_out > 0 &&
                             (!last || stream.internal_state.state == ZSTATE_END);
        if (flushed) break;
        out.resize(out.size() * 2);
    }
    out.resize(produced);
    return true;
}

}  // namespace

// Rows with their filter bytes, deflated into a whole IDAT chunk by whoever takes it.
struct PngWriter::Band {
    enum class State { queued, running, done };
    std::vector<std::uint8_t> raw;       // filter byte and samples, row after row
    std::vector<std::uint8_t> previous;  // the row above the first, unfiltered (empty: none)
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> chunk;
    std::uint32_t adler = 1;
    std::uint64_t rawCount = 0;
    bool last = false;
    bool good = false;
    State state = State::queued;

    void compress(int level) {
        // "Up": each sample less the one above it, from the bottom row up so that the row
        // above is still whole when a row is filtered.
        const std::size_t stride = rowBytes + 1;
        const std::size_t rows = raw.size() / stride;
        for (std::size_t r = rows; r-- > 0;) {
            std::uint8_t* row = raw.data() + r * stride;
            row[0] = 2;
            const std::uint8_t* above = r > 0 ? raw.data() + (r - 1) * stride + 1
                                              : (previous.empty() ? nullptr : previous.data());
            if (above)
                for (std::size_t i = 0; i < rowBytes; ++i) row[1 + i] = static_cast<std::uint8_t>(row[1 + i] - above[i]);
        }
        rawCount = raw.size();
        adler = isal_adler32(1, raw.data(), raw.size());
        // Deflated straight into the chunk, after its length and type.
        good = deflate(raw.data(), raw.size(), level, last, false, chunk, 8);
        raw = {};
        previous = {};
        if (!good) return;
        const std::size_t length = chunk.size() - 8;
        putBe32(chunk.data(), static_cast<std::uint32_t>(length));
        std::memcpy(chunk.data() + 4, "IDAT", 4);
        chunk.resize(chunk.size() + 4);
        putBe32(chunk.data() + 8 + length, crc32_gzip_refl(0, chunk.data() + 4, length + 4));
    }
};

// The bands not yet written, in file order, shared with the workers that deflate them.
struct PngWriter::Bands {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Band>> inOrder;
    int level = 1;

    // Deflates the first band nobody has taken; false when there is none.
    bool compressOne(std::unique_lock<std::mutex>& lock) {
        auto it = std::find_if(inOrder.begin(), inOrder.end(),
                               [](const auto& band) { return band->state == Band::State::queued; });
        if (it == inOrder.end()) return false;
        auto band = *it;
        band->state = Band::State::running;
        lock.unlock();
        band->compress(level);
        lock.lock();
        band->state = Band::State::done;
        changed.notify_all();
        return true;
    }
};

PngWriter::PngWriter(ByteSink& sink, int level) : sink_(sink), level_(level), bands_(std::make_shared<Bands>()) {
    bands_->level = level;
}

PngWriter::~PngWriter() {
    // After a failed write, bands nobody has started are dropped; those being deflated
    // finish on their workers and go with them.
    std::lock_guard lock(bands_->mutex);
    bands_->inOrder.clear();
}

bool PngWriter::writeChunk(const char* type, const std::uint8_t* data, std::size_t count) {
    std::uint8_t head[8];
    putBe32(head, static_cast<std::uint32_t>(count));
    std::memcpy(head + 4, type, 4);
    std::uint8_t tail[4];
    putBe32(tail, crc32_gzip_refl(crc32_gzip_refl(0, head + 4, 4), data, count));
    return sink_.write(head, 8) && (count == 0 || sink_.write(data, count)) && sink_.write(tail, 4);
}

bool PngWriter::begin(std::uint32_t width, std::uint32_t height, int bands, std::string& why) {
    static const int kColourTypes[] = {0, 0, 4, 2, 6};  // by the number of bands
    if (bands < 1 || bands > 4 || width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) {
        why = "the picture cannot be written as PNG";
        return false;
    }
    width_ = width;
    height_ = height;
    rowBytes_ = std::size_t{width} * static_cast<std::size_t>(bands);
    rowsPerBand_ = static_cast<std::uint32_t>(std::clamp<std::size_t>(kBandBytes / (rowBytes_ + 1), 1, height));

    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::uint8_t ihdr[13];
    putBe32(ihdr, width);
    putBe32(ihdr + 4, height);
    ihdr[8] = 8;
    ihdr[9] = static_cast<std::uint8_t>(kColourTypes[bands]);
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    bool good = sink_.write(kSignature, 8) && writeChunk("IHDR", ihdr, 13);
    if (good && !notes_.iccProfile.empty()) {
        // A name, its end, the one compression method, then the profile deflated.
        std::vector<std::uint8_t> profile;
        if (deflate(notes_.iccProfile.data(), notes_.iccProfile.size(), 1, true, true, profile)) {
            std::vector<std::uint8_t> chunk = {'i', 'c', 'c', 0, 0};
            chunk.insert(chunk.end(), profile.begin(), profile.end());
            good = writeChunk("iCCP", chunk.data(), chunk.size());
        }
    }
    if (good && !notes_.exif.empty()) {
        // The chunk holds the TIFF structure alone, without JPEG's "Exif" preamble.
        std::size_t skip = notes_.exif.size() > 6 && std::memcmp(notes_.exif.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
        good = writeChunk("eXIf", notes_.exif.data() + skip, notes_.exif.size() - skip);
    }
    // The zlib stream's header, the bands' deflate data and its checksum, each its own IDAT.
    static const std::uint8_t kZlibHeader[2] = {0x78, 0x01};
    good = good && writeChunk("IDAT", kZlibHeader, 2);
    if (!good) why = "the output could not be written";
    failed_ = !good;
    return good;
}

bool PngWriter::writeRows(std::uint32_t first, std::uint32_t count, const std::uint8_t* rows, std::string& why) {
    if (failed_ || first != rowsSeen_ || first + std::uint64_t{count} > height_) {
        why = failed_ ? "the output could not be written" : "the rows came out of order";
        return false;
    }
    for (std::uint32_t r = 0; r < count; ++r, rows += rowBytes_) {
        if (!filling_) {
            filling_ = std::make_shared<Band>();
            filling_->rowBytes = rowBytes_;
            filling_->previous = previous_;
            filling_->raw.reserve(std::size_t{rowsPerBand_} * (rowBytes_ + 1));
        }
        filling_->raw.push_back(0);
        filling_->raw.insert(filling_->raw.end(), rows, rows + rowBytes_);
        ++rowsSeen_;
        if (filling_->raw.size() == std::size_t{rowsPerBand_} * (rowBytes_ + 1) && rowsSeen_ < height_) {
            previous_.assign(rows, rows + rowBytes_);
            if (!send(false)) {
                why = "the output could not be written";
                return false;
            }
        }
    }
    return true;
}

bool PngWriter::send(bool last) {
    filling_->last = last;
    {
        std::lock_guard lock(bands_->mutex);
        bands_->inOrder.push_back(std::move(filling_));
    }
    filling_.reset();
    // A worker takes whichever band is waiting; the bands outlive this writer in it.
    DispatchQueue::global(QoS::userInitiated).async([bands = bands_] {
        std::unique_lock lock(bands->mutex);
        bands->compressOne(lock);
    });
    return drain(false);
}

bool PngWriter::drain(bool all) {
    const std::size_t inFlight = std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
    std::unique_lock lock(bands_->mutex);
    auto& inOrder = bands_->inOrder;
    for (;;) {
        while (!inOrder.empty() && inOrder.front()->state == Band::State::done) {
            auto band = std::move(inOrder.front());
            inOrder.pop_front();
            lock.unlock();
            const bool good = band->good && sink_.write(band->chunk.data(), band->chunk.size());
            // Bands are summed apart, on the threads that deflate them.
            adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, band->adler, static_cast<z_off_t>(band->rawCount)));
            lock.lock();
            if (!good) {
                failed_ = true;
                return false;
            }
        }
        if (inOrder.empty() || (!all && inOrder.size() <= inFlight)) return true;
        // Rather than wait, this thread deflates a band itself: it never waits on work that
        // no thread has started.
        if (!bands_->compressOne(lock)) bands_->changed.wait(lock);
    }
}

bool PngWriter::finish(std::string& why) {
    if (failed_ || rowsSeen_ != height_) {
        why = failed_ ? "the output could not be written" : "rows are missing";
        return false;
    }
    bool good = send(true) && drain(true);
    if (good) {
        std::uint8_t adler[4];
        putBe32(adler, adler_);
        good = writeChunk("IDAT", adler, 4) && writeChunk("IEND", nullptr, 0);
    }
    if (!good) why = "the output could not be written";
    return good;
}

}  // namespace sys::detail
