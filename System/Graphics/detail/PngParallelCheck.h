#pragma once

#include <cstdint>
#include <vector>

namespace sys::detail {

class EncodedBytes;
class PngImageData;

// Where one IDAT chunk's data lies in its file.
struct PngDataPiece {
    std::uint64_t at = 0;
    std::uint64_t length = 0;
};

// The check of a large PNG's compressed image data on several cores. The stream is cut into
// ranges; each range after the first starts at a place where a block header can be read, found
// by looking, and is inflated without knowing the 32 KiB before it: two zlib inflaters, each
// primed with a different made-up window, tell which bytes came from that window and from
// where. Those bytes are kept not as bytes but as what the checksum needs of them (how many
// copy each index of the window, and where) and, where a row may start, as a short list, until
// a block ends with a whole window of real bytes behind it. From there ISA-L inflates the rest
// with that window, as the check on one core does, fed up to the byte that holds the next
// range's start: it then stands between two blocks exactly there, or that start was no block's
// and it goes on. In order, each range's copied bytes are then read from the range before, and
// the checksum, the size and every row's filter type are checked as PngImageData checks them.
// A range is used only when the range before ends exactly where it starts, so each is read as
// the whole stream is. Whatever this check cannot settle (a small stream, a stream of mostly
// copies, an interlaced picture, few spare cores, a header that inflaters might read
// differently, any fault) is settled by PngImageData fed the same bytes: the two never differ
// on what they accept.
class PngParallelCheck {
public:
    struct Settings {
        // Files smaller than this are checked on one core: the ranges would not pay.
        std::uint64_t smallestFile = std::uint64_t{2} << 20;
        // The compressed bytes each range gets at least.
        std::uint64_t smallestRange = std::uint64_t{1} << 20;
        // How far past a range's nominal start a block header is looked for.
        std::uint64_t scanWindow = std::uint64_t{512} << 10;
        // A stream smaller than this share of the picture is mostly copies, which keep a
        // range's window unknown (a photograph, a drawing), so that zlib inflates all of it
        // twice: one core does it sooner.
        double fewestCompressedPerInflated = 0.6;
        // Fewer threads than this, the calling one included, and one core does it all.
        unsigned fewestThreads = 3;
        // At most this many ranges; 0: one per core.
        unsigned mostRanges = 0;
    };
    static Settings settings();
    // For tests: small pictures taken through the ranges.
    static void setSettings(const Settings& settings);

    // Whether a file of this size is checked in ranges, its pieces collected for it.
    static bool wanted(std::uint64_t fileSize, bool interlaced);

    // Checks the compressed data that `pieces` (in file order) of `bytes` hold, exactly as
    // feeding them to `imageData` and finishing it would; throws ImageError::corrupt, or
    // sys::Error when the file cannot be read. `imageData` has been fed nothing.
    static void check(const EncodedBytes& bytes, const std::vector<PngDataPiece>& pieces, PngImageData& imageData);

    // Whether the last check on this thread was settled in ranges: for tests and benchmarks.
    static bool lastCheckRanInRanges();
};

}  // namespace sys::detail
