#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "System/Graphics/detail/PixelCodec.h"

namespace sys::detail {

// Writes the rows it is given as a PNG of 8-bit samples (grey, grey and alpha, RGB or RGBA),
// compressed on every core: the rows are cut into bands of about a quarter of a megabyte, each band
// filtered ("up") and deflated on its own by ISA-L on a worker thread, ending on a byte
// boundary so that the bands, written in order, make one zlib stream. The thread that hands
// over the rows compresses too whenever it would otherwise wait, and at most as many bands
// as there are cores wait to be written: memory stays a few megabytes whatever the picture.
// The colour profile and the EXIF block described before the rows are written with it.
class PngWriter : public RowSink {
public:
    // `level` is ISA-L's, 1 (fastest) or 2.
    PngWriter(ByteSink& sink, int level);
    ~PngWriter() override;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    bool takesGrey() const override { return true; }
    void describe(const PictureNotes& notes) override { notes_ = notes; }
    bool begin(std::uint32_t width, std::uint32_t height, int bands, std::string& why) override;
    bool writeRows(std::uint32_t first, std::uint32_t count, const std::uint8_t* rows, std::string& why) override;
    bool finish(std::string& why) override;

    struct Band;
    struct Bands;

private:
    bool writeChunk(const char* type, const std::uint8_t* data, std::size_t count);
    // Hands the band being filled to the workers; writes what is done, in order.
    bool send(bool last);
    // Writes the finished bands at the front; with `all`, waits for every band (helping).
    bool drain(bool all);

    ByteSink& sink_;
    int level_;
    PictureNotes notes_;
    std::uint32_t width_ = 0, height_ = 0, rowsSeen_ = 0;
    std::size_t rowBytes_ = 0;  // a row's samples, without its filter byte
    std::uint32_t rowsPerBand_ = 1;
    std::shared_ptr<Band> filling_;
    std::vector<std::uint8_t> previous_;  // the last row handed to a band, for the next one's filter
    std::shared_ptr<Bands> bands_;
    std::uint32_t adler_ = 1;
    bool failed_ = false;
};

}  // namespace sys::detail
