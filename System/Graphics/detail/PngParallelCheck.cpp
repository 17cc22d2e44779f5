#include "System/Graphics/detail/PngParallelCheck.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/FileDescriptor.h"
#include "System/Graphics/detail/Bytes.h"
#include "System/Graphics/detail/DeflateBlockHeader.h"
#include "System/Graphics/detail/EncodedBytes.h"
#include "System/Graphics/detail/PngImageData.h"

namespace sys::detail {

namespace {

// Deflate's window: how far back a copy reaches.
constexpr std::size_t kWindow = 32768;
constexpr std::size_t kOut = std::size_t{64} << 10;
constexpr std::size_t kIn = std::size_t{256} << 10;
// Past what is fed to the inflaters, so that the next block's header (a few hundred bytes at
// most) can be read where the inflaters stop.
constexpr std::size_t kLookahead = 1024;
// Rows longer than this are left to one core: each range would keep a large set of the places
// a row may start.
constexpr std::uint64_t kWidestRow = std::uint64_t{1} << 17;

std::mutex settingsMutex;
PngParallelCheck::Settings currentSettings;
thread_local bool lastInRanges = false;

unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Threads at work on checks in ranges, process-wide, the checks' own among them: many files
// checked at once share the cores rather than each taking all of them.
std::atomic<int>& busyThreads() {
    static std::atomic<int> busy(0);
    return busy;
}

// Takes up to `wanted` helpers, as many as there are idle cores.
int claimThreads(int wanted) {
    auto& busy = busyThreads();
    int now = busy.load();
    for (;;) {
        const int take = std::clamp(static_cast<int>(cores()) - now, 0, wanted);
        if (take == 0) return 0;
        if (busy.compare_exchange_weak(now, now + take)) return take;
    }
}

void releaseThreads(int count) { busyThreads().fetch_sub(count); }

// The calling thread counts as busy while it works on its own check.
class BusyCaller {
public:
    BusyCaller() { busyThreads().fetch_add(1); }
    ~BusyCaller() { releaseThreads(1); }
    BusyCaller(const BusyCaller&) = delete;
    BusyCaller& operator=(const BusyCaller&) = delete;
};

// The compressed stream, read from wherever its pieces lie in the file or in memory.
class Stream {
public:
    Stream(const EncodedBytes& bytes, const std::vector<PngDataPiece>& pieces) : bytes_(bytes), pieces_(pieces) {
        starts_.reserve(pieces.size());
        for (const auto& piece : pieces) {
            starts_.push_back(length_);
            length_ += piece.length;
        }
        file_ = bytes.openFile();
    }

    std::uint64_t length() const { return length_; }

    // The bytes from `from` to the end of its piece.
    std::uint64_t pieceLeft(std::uint64_t from) const {
        const auto piece = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin()) - 1;
        return starts_[piece] + pieces_[piece].length - from;
    }

    // Copies [from, from + count) of the stream.
    void read(std::uint64_t from, std::uint8_t* into, std::size_t count) const {
        std::size_t piece = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin()) - 1;
        while (count > 0) {
            const std::uint64_t offset = from - starts_[piece];
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, pieces_[piece].length - offset));
            if (bytes_.inMemory())
                std::memcpy(into, bytes_.memory() + pieces_[piece].at + offset, n);
            else
                bytes_.readFile(file_.get(), pieces_[piece].at + offset, into, n);
            into += n;
            from += n;
            count -= n;
            ++piece;
        }
    }

private:
    const EncodedBytes& bytes_;
    const std::vector<PngDataPiece>& pieces_;
    std::vector<std::uint64_t> starts_;
    std::uint64_t length_ = 0;
    FileDescriptor file_;
};

// zlib combines checksums of pieces as long as a stream may be.
static_assert(sizeof(z_off_t) >= sizeof(std::uint64_t));

// Adler-32's modulus.
constexpr std::uint32_t kAdlerBase = 65521;

// Where each range starts, how it ended and what it leaves for the ranges after it.
struct Range {
    std::uint64_t nominal = 0;  // the byte its share of the stream starts at
    std::uint64_t share = 0;    // and how many bytes that share holds
    std::once_flag looked;
    std::optional<std::uint64_t> start;  // the bit its first block starts at

    enum class End { none, landed, streamEnd, damaged, doubt } end = End::none;
    std::size_t next = 0;       // the range whose start it reached
    std::uint32_t trailer = 0;  // the stored checksum, when it ended the stream

    // All it gave, and the Adler-32 of it with every byte copied from the unknown window
    // (before the real one was known) counted as zero.
    std::uint64_t given = 0;
    std::uint32_t adler = 1;
    // Those bytes, as sums per index of the window they copy: how many there are, and the sum
    // of their places in the range (modulo Adler-32's modulus). The window's real bytes then
    // give their share of the checksum without a byte having been kept.
    std::vector<std::uint32_t> copies, places;
    // The places (counted from the range's start, modulo the row's length) where rows could
    // start: every byte there is a filter type, or one copied from the window, listed with the
    // place and the index it copies.
    std::vector<std::uint32_t> rowStarts;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> copiedRowStarts;
    // The index last listed for each place: the same copy row after row is listed once.
    std::vector<std::uint16_t> lastListed;
    std::size_t listedKept = 0;  // how many were listed when the list was last looked through
    // The last 32 KiB it gave (and up to as much before them), as two inflaters gave them: equal
    // where a byte is known, else naming the window's byte it copies. Once the window is known
    // only the first is kept.
    std::vector<std::uint8_t> tail, tailSecond;
};

// The two made-up windows: a byte copied from either is told by the two differing, and they
// name the index it copies (the second less the first, less one, is the index's high byte).
std::uint8_t madeUp(int which, std::size_t i) {
    const auto low = static_cast<std::uint8_t>(i);
    return which == 0 ? low : static_cast<std::uint8_t>((i >> 8) + low + 1);
}

std::uint16_t copiedIndex(std::uint8_t first, std::uint8_t second) {
    return static_cast<std::uint16_t>(first | (static_cast<std::uint8_t>(second - first - 1) << 8));
}

struct Job {
    Job(const Stream& stream, std::uint64_t expected, std::uint64_t rowBytes, std::size_t count)
        : stream(stream), expected(expected), rowBytes(rowBytes), ranges(count) {}

    const Stream& stream;
    std::uint64_t expected, rowBytes;
    std::uint64_t scanWindow = 0;
    std::vector<Range> ranges;
    std::atomic<std::size_t> nextRange{0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t done = 0;
};

// The bit where range `k` starts, looked for once by whichever thread needs it first.
const std::optional<std::uint64_t>& startOf(Job& job, std::size_t k) {
    Range& range = job.ranges[k];
    std::call_once(range.looked, [&] {
        const std::uint64_t window = std::min(job.scanWindow, range.share);
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(window + kLookahead, job.stream.length() - range.nominal));
        std::vector<std::uint8_t> bytes(count);
        job.stream.read(range.nominal, bytes.data(), count);
        if (auto bit = DeflateBlockHeader::find(bytes.data(), count, 0, window * 8)) range.start = range.nominal * 8 + *bit;
    });
    return range.start;
}

// At first a row may start anywhere.
void trackRowStarts(Range& range, std::uint64_t rowBytes) {
    range.rowStarts.resize(static_cast<std::size_t>(rowBytes));
    for (std::size_t i = 0; i < range.rowStarts.size(); ++i) range.rowStarts[i] = static_cast<std::uint32_t>(i);
}

// Keeps the places where rows could start that hold a filter type in `bytes` (or, where
// `second` is given and differs, a byte copied from the window, which is listed), the
// range having given `before` bytes before them.
void keepRowStarts(Range& range, std::uint64_t rowBytes, const std::uint8_t* bytes, const std::uint8_t* second,
                   std::size_t count) {
    const std::uint64_t shift = range.given % rowBytes;
    std::size_t kept = 0;
    for (const std::uint32_t place : range.rowStarts) {
        bool holds = true;
        for (std::uint64_t at = (place + rowBytes - shift) % rowBytes; at < count; at += rowBytes) {
            if (second && bytes[at] != second[at]) {
                const std::uint16_t index = copiedIndex(bytes[at], second[at]);
                if (range.lastListed[place] != index) {
                    range.copiedRowStarts.emplace_back(place, index);
                    range.lastListed[place] = index;
                }
            } else if (bytes[at] > 4) {
                holds = false;
                break;
            }
        }
        if (holds) range.rowStarts[kept++] = place;
    }
    range.rowStarts.resize(kept);
    // The listed bytes of places that are out no longer matter: dropped whenever the list has
    // doubled since it was last looked through.
    if (range.copiedRowStarts.size() > 2 * range.listedKept + 4096) {
        std::erase_if(range.copiedRowStarts, [&](const auto& copied) {
            return !std::binary_search(range.rowStarts.begin(), range.rowStarts.end(), copied.first);
        });
        range.listedKept = range.copiedRowStarts.size();
    }
}

// How many copied bytes where rows may start a range lists at most (8 bytes each).
constexpr std::size_t kMostListed = std::size_t{1} << 20;

// Keeps the last window of what was given (two of them, the older dropped when a third would
// be needed): `bytes` appended to `tail`.
void keepTail(std::vector<std::uint8_t>& tail, const std::uint8_t* bytes, std::size_t count) {
    if (count >= kWindow) {
        tail.assign(bytes + count - kWindow, bytes + count);
        return;
    }
    if (tail.size() + count > 2 * kWindow)
        tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(kWindow - count));
    tail.insert(tail.end(), bytes, bytes + count);
}

// Looks at bytes the range gave: the checksum, the places rows may start, the last window;
// `second`, while the window is unknown, is the second inflater's view of the same bytes.
// False when they show damage (the range's end is set).
bool take(Job& job, Range& range, std::uint8_t* bytes, const std::uint8_t* second, std::size_t count) {
    if (range.given + count > job.expected) {
        range.end = Range::End::damaged;  // more than the header implies
        return false;
    }
    keepRowStarts(range, job.rowBytes, bytes, second, count);
    if (range.copiedRowStarts.size() > kMostListed || (second && range.given + count > UINT32_MAX)) {
        range.end = Range::End::doubt;  // a window that stays unknown for very long
        return false;
    }
    if (range.rowStarts.empty()) {
        range.end = Range::End::damaged;  // some row has an unknown filter type
        return false;
    }
    if (second) {
        keepTail(range.tail, bytes, count);
        keepTail(range.tailSecond, second, count);
        // A copied byte counts as zero in the checksum, its share added once the window is known.
        for (std::size_t i = 0; i < count; ++i) {
            if (bytes[i] == second[i]) continue;
            const std::uint16_t index = copiedIndex(bytes[i], second[i]);
            ++range.copies[index];
            range.places[index] = static_cast<std::uint32_t>((range.places[index] + (range.given + i) % kAdlerBase) % kAdlerBase);
            bytes[i] = 0;
        }
    } else {
        keepTail(range.tail, bytes, count);
    }
    range.adler = isal_adler32(range.adler, bytes, count);
    range.given += count;
    return true;
}

// The stream's checksum follows its last block on the next byte boundary, `at`, and ends the data.
Range::End trailerAt(const Job& job, std::uint64_t at, std::uint32_t& trailer) {
    if (at + 4 != job.stream.length()) return Range::End::damaged;
    std::uint8_t stored[4];
    job.stream.read(at, stored, 4);
    trailer = be32(stored);
    return Range::End::streamEnd;
}

// zlib's raw inflaters, which stop at every block boundary and take a made-up window.
class Inflaters {
public:
    explicit Inflaters(int count) {
        for (; made_ < count; ++made_)
            if (inflateInit2(&z_[made_], -15) != Z_OK) throw std::bad_alloc();
    }
    ~Inflaters() {
        for (int i = 0; i < made_; ++i) inflateEnd(&z_[i]);
    }
    Inflaters(const Inflaters&) = delete;
    Inflaters& operator=(const Inflaters&) = delete;

    z_stream& operator[](int i) { return z_[i]; }

private:
    z_stream z_[2] = {};
    int made_ = 0;
};

// Inflates range `k` (k > 0) from its start with two made-up windows until a block boundary
// where the last window it gave is all known; false when the range ended before (its end is
// set). `bit` becomes that boundary, `next` the first later range not yet passed.
bool inflateUntilKnown(Job& job, std::size_t k, std::uint64_t& bit, std::size_t& next) {
    Range& range = job.ranges[k];
    const std::uint64_t length = job.stream.length();
    const std::uint64_t startBit = bit;
    Inflaters z(2);
    std::vector<std::uint8_t> window(kWindow);
    for (int which = 0; which < 2; ++which) {
        for (std::size_t i = 0; i < kWindow; ++i) window[i] = madeUp(which, i);
        if (inflateSetDictionary(&z[which], window.data(), kWindow) != Z_OK) throw std::bad_alloc();
    }
    range.copies.assign(kWindow, 0);
    range.places.assign(kWindow, 0);
    range.lastListed.assign(static_cast<std::size_t>(job.rowBytes), 0xffff);  // no index is that high
    std::uint64_t fed = startBit / 8;
    if (startBit % 8) {
        std::uint8_t byte = 0;
        job.stream.read(fed, &byte, 1);
        const int used = static_cast<int>(startBit % 8);
        for (int i = 0; i < 2; ++i) inflatePrime(&z[i], 8 - used, byte >> used);
        ++fed;
    }

    std::vector<std::uint8_t> in(kIn + kLookahead), header;
    std::uint64_t inStart = 0;
    std::size_t inCount = 0, inFed = 0;
    std::unique_ptr<std::uint8_t[]> out[2];
    for (auto& buffer : out) buffer.reset(new std::uint8_t[kOut]);
    // Where the last byte copied from the window was given, plus one; 0 for none yet.
    std::uint64_t copiedUntil = 0;
    // A full output buffer may leave output to give with no input left.
    bool outputFull = false;

    // Whether the block starting at `at` is one every inflater reads alike.
    auto readAlike = [&](std::uint64_t at) {
        const std::uint8_t* bytes = in.data();
        std::size_t count = inCount;
        std::uint64_t from = at - 8 * inStart;
        if (at < 8 * inStart || (at / 8 + kLookahead > inStart + inCount && inStart + inCount < length)) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kLookahead, length - at / 8));
            header.resize(n);
            job.stream.read(at / 8, header.data(), n);
            bytes = header.data();
            count = n;
            from = at % 8;
        }
        if (from + 3 > std::uint64_t{count} * 8) return true;  // the stream ends: the inflater says how
        const std::uint32_t type =
            ((bytes[from / 8] | (from / 8 + 1 < count ? bytes[from / 8 + 1] << 8 : 0)) >> (from % 8) >> 1) & 3;
        return type != 2 || DeflateBlockHeader::isStrictDynamic(bytes, count, from);
    };

    trackRowStarts(range, job.rowBytes);
    for (;;) {
        if (z[0].avail_in == 0 && !outputFull) {
            if (fed >= length) {
                range.end = Range::End::damaged;  // cut short
                return false;
            }
            inStart = fed;
            inFed = static_cast<std::size_t>(std::min<std::uint64_t>(kIn, length - fed));
            inCount = static_cast<std::size_t>(std::min<std::uint64_t>(kIn + kLookahead, length - fed));
            job.stream.read(inStart, in.data(), inCount);
            for (int i = 0; i < 2; ++i) {
                z[i].next_in = in.data();
                z[i].avail_in = static_cast<uInt>(inFed);
            }
            fed += inFed;
        }
        int result = Z_OK;
        for (int i = 0; i < 2; ++i) {
            z[i].next_out = out[i].get();
            z[i].avail_out = static_cast<uInt>(kOut);
            const int r = inflate(&z[i], Z_BLOCK);
            if (i == 0) result = r;
            // The inflaters read the same bits the same way whatever their windows hold.
            if (r != result || z[i].avail_in != z[0].avail_in || z[i].avail_out != z[0].avail_out ||
                z[i].data_type != z[0].data_type) {
                range.end = Range::End::doubt;
                return false;
            }
        }
        if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && z[0].avail_in == 0)) {
            range.end = Range::End::damaged;
            return false;
        }
        const std::size_t produced = kOut - z[0].avail_out;
        outputFull = produced == kOut;
        for (std::size_t i = produced; i-- > 0;)
            if (out[0][i] != out[1][i]) {
                copiedUntil = range.given + i + 1;
                break;
            }
        if (produced > 0 && !take(job, range, out[0].get(), out[1].get(), produced)) return false;

        const std::uint64_t at = 8 * (inStart + (inFed - z[0].avail_in)) - static_cast<std::uint64_t>(z[0].data_type & 63);
        // After the last block's end the raw inflater reads nothing more: the stream has ended.
        if (result == Z_STREAM_END || ((z[0].data_type & 128) && (z[0].data_type & 64))) {
            range.end = trailerAt(job, (at + 7) / 8, range.trailer);
            return false;
        }
        if (!(z[0].data_type & 128)) continue;
        // A block boundary: where a later range may start.
        while (next < job.ranges.size() && at >= 8 * job.ranges[next].nominal) {
            const auto& start = startOf(job, next);
            if (start && at == *start) {
                range.end = Range::End::landed;
                range.next = next;
                return false;
            }
            if (start && at < *start) break;
            ++next;  // no start there, or one that was no block's
        }
        if (!readAlike(at)) {
            range.end = Range::End::doubt;
            return false;
        }
        if (range.given >= kWindow && copiedUntil <= range.given - kWindow) {
            // The last window holds real bytes only: the rest is inflated with it.
            range.tail.erase(range.tail.begin(), range.tail.end() - kWindow);
            range.tailSecond = {};
            range.lastListed = {};
            bit = at;
            return true;
        }
    }
}

// Inflates the rest of range `k` with its window known (none before the stream's start), from
// the block boundary `bit` on, with ISA-L, as the check on one core does; it reads every
// block of the stream the same way. It stops at the first later range's start that is a
// block boundary, or the stream's end.
void inflateKnown(Job& job, std::size_t k, std::uint64_t bit, std::size_t next) {
    Range& range = job.ranges[k];
    const std::uint64_t length = job.stream.length();
    if (range.rowStarts.empty()) trackRowStarts(range, job.rowBytes);
    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_DEFLATE;
    if (!range.tail.empty() &&
        isal_inflate_set_dict(state.get(), range.tail.data(), static_cast<std::uint32_t>(range.tail.size())) != COMP_OK)
        throw std::bad_alloc();
    std::uint64_t fed = bit / 8;
    if (bit % 8) {
        // The bits of the first byte that belong to the block, as the inflater holds them
        // between calls.
        std::uint8_t byte = 0;
        job.stream.read(fed, &byte, 1);
        state->read_in = byte >> (bit % 8);
        state->read_in_length = static_cast<std::int32_t>(8 - bit % 8);
        ++fed;
    }
    // Where the inflater stands: the bits taken less those it holds unread.
    auto position = [&] {
        return 8 * (fed - state->avail_in - static_cast<std::uint64_t>(state->tmp_in_size)) -
               static_cast<std::uint64_t>(state->read_in_length);
    };
    // The next later range's start, past `after`.
    auto nextStart = [&](std::uint64_t after) -> std::optional<std::uint64_t> {
        for (; next < job.ranges.size(); ++next) {
            const auto& start = startOf(job, next);
            if (start && *start > after) return start;
        }
        return std::nullopt;
    };
    std::optional<std::uint64_t> target = nextStart(bit);
    std::vector<std::uint8_t> in(kIn);
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[kOut]);
    for (;;) {
        // Fed up to the byte that holds the next range's start, and no further, the inflater
        // stops there: between blocks, exactly at it, when that start is a block boundary.
        const std::uint64_t limit = target ? (*target + 7) / 8 : length;
        if (fed < limit) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kIn, limit - fed));
            job.stream.read(fed, in.data(), n);
            state->next_in = in.data();
            state->avail_in = static_cast<std::uint32_t>(n);
            fed += n;
        } else if (!target) {
            range.end = Range::End::damaged;  // cut short
            return;
        }
        for (;;) {
            state->next_out = out.get();
            state->avail_out = static_cast<std::uint32_t>(kOut);
            if (isal_inflate(state.get()) != ISAL_DECOMP_OK) {
                range.end = Range::End::damaged;
                return;
            }
            const std::size_t produced = kOut - state->avail_out;
            if (produced > 0 && !take(job, range, out.get(), nullptr, produced)) return;
            if (state->avail_out > 0) break;  // all it could give from the input it has
        }
        if (state->block_state == ISAL_BLOCK_INPUT_DONE || state->block_state == ISAL_BLOCK_FINISH) {
            range.end = trailerAt(job, (position() + 7) / 8, range.trailer);
            return;
        }
        if (target && fed == limit) {
            if (state->avail_in != 0) {
                range.end = Range::End::doubt;  // an inflater that kept input it could have read
                return;
            }
            if ((state->block_state == ISAL_BLOCK_NEW_HDR || state->block_state == ISAL_BLOCK_HDR) &&
                position() == *target) {
                range.end = Range::End::landed;
                range.next = next;
                return;
            }
            ++next;  // passed: that start was no block's
            target = nextStart(*target);
        }
    }
}

// Inflates range `k` from its start until the first block boundary where a later range
// starts, or the stream's end.
void inflateRange(Job& job, std::size_t k) {
    std::uint64_t bit = 16;  // past the zlib header
    std::size_t next = k + 1;
    if (k > 0) {
        const auto& start = startOf(job, k);
        if (!start) return;
        bit = *start;
        if (!inflateUntilKnown(job, k, bit, next)) return;
    }
    inflateKnown(job, k, bit, next);
}

void work(Job& job) {
    for (;;) {
        const std::size_t k = job.nextRange.fetch_add(1);
        if (k >= job.ranges.size()) return;
        try {
            inflateRange(job, k);
        } catch (...) {
            // A file that cannot be read, or no memory: the check on one core says what.
            job.ranges[k].end = Range::End::doubt;
        }
        std::lock_guard lock(job.mutex);
        if (++job.done == job.ranges.size()) job.allDone.notify_all();
    }
}

// Puts the ranges together in order; false when the one-core check must settle it.
bool settle(Job& job) {
    std::vector<std::uint8_t> history;  // the last 32 KiB given before the range in hand
    std::uint64_t given = 0;
    std::uint32_t adler = 1;
    const std::uint64_t rowBytes = job.rowBytes;
    for (std::size_t k = 0;;) {
        Range& range = job.ranges[k];
        if (range.end != Range::End::landed && range.end != Range::End::streamEnd) return false;
        // The window's byte at `index`, or none before the stream's start.
        auto windowByte = [&](std::uint16_t index) -> std::optional<std::uint8_t> {
            const std::uint64_t back = kWindow - index;
            if (back > given) return std::nullopt;
            return history[history.size() - back];
        };
        // The bytes copied from the window add their share to the checksum.
        std::uint64_t sum1 = range.adler & 0xffff, sum2 = range.adler >> 16;
        const std::uint64_t count = range.given % kAdlerBase;
        for (std::size_t index = 0; index < range.copies.size(); ++index) {
            if (range.copies[index] == 0) continue;
            const auto value = windowByte(static_cast<std::uint16_t>(index));
            if (!value) return false;  // a copy from before the stream's start
            const std::uint64_t copies = range.copies[index] % kAdlerBase;
            sum1 += copies * *value;
            sum2 += (count * copies % kAdlerBase + kAdlerBase - range.places[index]) % kAdlerBase * *value;
        }
        const auto rangeAdler = static_cast<std::uint32_t>((sum1 % kAdlerBase) | ((sum2 % kAdlerBase) << 16));
        adler = static_cast<std::uint32_t>(adler32_combine(adler, rangeAdler, static_cast<z_off_t>(range.given)));
        // A row starts where the bytes given before put it.
        const auto place = static_cast<std::uint32_t>((rowBytes - given % rowBytes) % rowBytes);
        if (range.given > 0 && !std::binary_search(range.rowStarts.begin(), range.rowStarts.end(), place)) return false;
        for (const auto& [at, index] : range.copiedRowStarts) {
            if (at != place) continue;
            const auto value = windowByte(index);
            if (!value || *value > 4) return false;
        }
        // The last window given, its copied bytes filled in, for the range after.
        std::vector<std::uint8_t> last = range.tail;
        for (std::size_t i = 0; i < range.tailSecond.size(); ++i) {
            if (last[i] == range.tailSecond[i]) continue;
            const auto value = windowByte(copiedIndex(last[i], range.tailSecond[i]));
            if (!value) return false;
            last[i] = *value;
        }
        given += range.given;
        if (given > job.expected) return false;
        history.insert(history.end(), last.end() - static_cast<std::ptrdiff_t>(std::min(last.size(), kWindow)), last.end());
        if (history.size() > kWindow) history.erase(history.begin(), history.end() - kWindow);
        if (range.end == Range::End::streamEnd) return given == job.expected && adler == range.trailer;
        k = range.next;
    }
}

// The check on one core: each chunk's data fed to the inflater in order, in the pieces the
// first pass would have fed, so that a damaged file is told the same way.
void checkInOrder(const Stream& stream, PngImageData& imageData) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kIn, stream.length())));
    for (std::uint64_t at = 0; at < stream.length();) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kIn, stream.pieceLeft(at)));
        stream.read(at, buffer.data(), n);
        imageData.feed(buffer.data(), n);
        at += n;
    }
    imageData.finish();
}

// The zlib header as every inflater reads it: deflate, the whole 32 KiB window (a smaller one
// may or may not bound the copies, as inflaters differ), its check bits, no preset dictionary.
bool plainZlibHeader(const Stream& stream) {
    if (stream.length() < 2) return false;
    std::uint8_t head[2];
    stream.read(0, head, 2);
    return head[0] == 0x78 && ((head[0] << 8) | head[1]) % 31 == 0 && !(head[1] & 32);
}

}  // namespace

PngParallelCheck::Settings PngParallelCheck::settings() {
    std::lock_guard lock(settingsMutex);
    return currentSettings;
}

void PngParallelCheck::setSettings(const Settings& settings) {
    std::lock_guard lock(settingsMutex);
    currentSettings = settings;
}

bool PngParallelCheck::wanted(std::uint64_t fileSize, bool interlaced) {
    // Asked once at the start of every check.
    lastInRanges = false;
    const Settings s = settings();
    return !interlaced && fileSize >= s.smallestFile && cores() >= s.fewestThreads;
}

bool PngParallelCheck::lastCheckRanInRanges() { return lastInRanges; }

void PngParallelCheck::check(const EncodedBytes& bytes, const std::vector<PngDataPiece>& pieces, PngImageData& imageData) {
    lastInRanges = false;
    const Settings s = settings();
    const Stream stream(bytes, pieces);
    const std::uint64_t rowBytes = imageData.rowBytes();
    const std::uint64_t ranges = s.smallestRange ? stream.length() / s.smallestRange : 0;
    const bool mostlyCopies =
        static_cast<double>(stream.length()) < s.fewestCompressedPerInflated * static_cast<double>(imageData.expectedSize());
    if (ranges < 2 || mostlyCopies || rowBytes == 0 || rowBytes > kWidestRow || !plainZlibHeader(stream))
        return checkInOrder(stream, imageData);
    const std::uint64_t most = s.mostRanges ? s.mostRanges : cores();
    const BusyCaller caller;
    const int helpers = claimThreads(static_cast<int>(std::min<std::uint64_t>(ranges, most) - 1));
    if (static_cast<unsigned>(helpers) + 1 < std::max(s.fewestThreads, 2u)) {
        releaseThreads(helpers);
        return checkInOrder(stream, imageData);
    }
    const std::size_t count = static_cast<std::size_t>(helpers) + 1;
    auto job = std::make_shared<Job>(stream, imageData.expectedSize(), rowBytes, count);
    job->scanWindow = s.scanWindow;
    for (std::size_t k = 0; k < count; ++k) {
        job->ranges[k].nominal = stream.length() * k / count;
        job->ranges[k].share = stream.length() * (k + 1) / count - job->ranges[k].nominal;
    }
    for (int i = 0; i < helpers; ++i) DispatchQueue::global(QoS::userInitiated).async([job] { work(*job); });
    // This thread takes ranges too rather than wait idle.
    work(*job);
    {
        std::unique_lock lock(job->mutex);
        job->allDone.wait(lock, [&] { return job->done == job->ranges.size(); });
    }
    // Once every range is done the helpers have nothing left but to return: their cores are
    // given back now, not when each gets round to it.
    releaseThreads(helpers);
    if (settle(*job)) {
        lastInRanges = true;
        return;
    }
    // A fault, or something only the one-core check can settle: it says what.
    checkInOrder(stream, imageData);
}

}  // namespace sys::detail
