/*
 * Connects our row readers and writers to libvips. imageFromRows makes a libvips picture that
 * holds no pixels: its generate callback asks the RowSource for rows whenever libvips asks for a
 * region. writeRows first turns a picture into 8-bit samples with at most four bands, and into
 * colour unless the sink takes grey. It then passes the picture's ICC and EXIF blobs to the sink
 * and pulls the pixels in 16-row strips on the calling thread. The sink sees describe, then begin,
 * then writeRows from the top down, then finish.
 */
#include "System/Graphics/Vips/RowImage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "System/Graphics/ImageError.h"

namespace sys::detail {

namespace {

// Fills out->valid from the RowSource passed in as `a`. It returns 0 when every row was read, and
// -1 after putting the reader's reason into libvips' error buffer.
int generate(VipsRegion* out, void* /*sequence*/, void* a, void* /*b*/, gboolean* /*stop*/) {
    const auto* rows = static_cast<const RowSource*>(a);
    const VipsRect& rect = out->valid;
    const std::size_t bands = static_cast<std::size_t>(rows->bands());
    const std::size_t rowBytes = std::size_t{rows->width()} * bands;
    std::string why;
    // Whole rows land straight in the region; a part of a row goes through one row of memory.
    if (rect.left == 0 && static_cast<std::uint32_t>(rect.width) == rows->width() &&
        static_cast<std::size_t>(VIPS_REGION_LSKIP(out)) == rowBytes) {
        // This path is taken only when the region spans the full width and its rows lie back to
        // back (the line skip equals the row bytes). One call then fills every row of the
        // rectangle. A failed read falls through to the error below.
        if (rows->readRows(static_cast<std::uint32_t>(rect.top), static_cast<std::uint32_t>(rect.height),
                           VIPS_REGION_ADDR(out, 0, rect.top), why))
            return 0;
    } else {
        // Each row is read whole, then only its requested slice is copied. For example, with a
        // width of 100, 3 bands, left 10 and width 20, bytes 30 to 89 are copied.
        std::vector<std::uint8_t> row(rowBytes);
        bool good = true;
        for (int y = rect.top; good && y < rect.top + rect.height; ++y) {
            good = rows->readRows(static_cast<std::uint32_t>(y), 1, row.data(), why);
            if (good)
                std::memcpy(VIPS_REGION_ADDR(out, rect.left, y), row.data() + static_cast<std::size_t>(rect.left) * bands,
                            static_cast<std::size_t>(rect.width) * bands);
        }
        if (good) return 0;
    }
    vips_error("corvale", "%s", why.c_str());
    return -1;
}

}  // namespace

vips::VImage imageFromRows(const RowSource& rows) {
    // Bands 1 and 2 are marked black-and-white, and more bands sRGB. The resolution is set to 1.0
    // on both axes.
    VipsImage* image = vips_image_new();
    vips_image_init_fields(image, static_cast<int>(rows.width()), static_cast<int>(rows.height()), rows.bands(),
                           VIPS_FORMAT_UCHAR, VIPS_CODING_NONE,
                           rows.bands() <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB, 1.0, 1.0);
    // The reader's pointer travels as the callback's `a` argument, hence the const_cast; generate
    // only calls its const members. If either call fails, the unfinished image is released before
    // the throw.
    if (vips_image_pipelinev(image, VIPS_DEMAND_STYLE_THINSTRIP, nullptr) != 0 ||
        vips_image_generate(image, nullptr, generate, nullptr, const_cast<RowSource*>(&rows), nullptr) != 0) {
        g_object_unref(image);
        throw vips::VError();
    }
    return vips::VImage(image);
}

void writeRows(const vips::VImage& picture, RowSink& sink) {
    // Our writers take 8-bit RGB or RGBA, and grey as it is when they say so.
    vips::VImage image = picture;
    if (image.bands() <= 2 && !sink.takesGrey()) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.bands() > 4) image = image.extract_band(0, vips::VImage::option()->set("n", 4));
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    const auto width = static_cast<std::uint32_t>(image.width()), height = static_cast<std::uint32_t>(image.height());
    PictureNotes notes;
    // Copies each blob only when the picture carries it. A missing one leaves its field in notes
    // untouched.
    for (auto [name, into] : {std::pair{"icc-profile-data", &notes.iccProfile}, std::pair{"exif-data", &notes.exif}}) {
        if (image.get_typeof(name) == 0) continue;
        std::size_t length = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(image.get_blob(name, &length));
        if (bytes) into->assign(bytes, bytes + length);
    }
    sink.describe(notes);
    std::string why;
    if (!sink.begin(width, height, image.bands(), why)) throw CodecFailure{ImageError::encodingFailed, why};

    VipsRegion* region = vips_region_new(image.get_image());
    if (!region) throw vips::VError();
    // Strips are 16 rows, and the last one holds what remains. A height of 40 gives strips at 0,
    // 16 and 32 with 16, 16 and 8 rows.
    constexpr int kStrip = 16;
    const std::size_t rowBytes = std::size_t{width} * static_cast<std::size_t>(image.bands());
    std::vector<std::uint8_t> strip(rowBytes * kStrip);
    for (int top = 0; top < image.height(); top += kStrip) {
        VipsRect rect{0, top, image.width(), std::min(kStrip, image.height() - top)};
        if (vips_region_prepare(region, &rect) != 0) {
            g_object_unref(region);
            throw vips::VError();
        }
        // Rows are copied one at a time because the region's line skip need not equal rowBytes.
        for (int y = 0; y < rect.height; ++y)
            std::memcpy(strip.data() + rowBytes * static_cast<std::size_t>(y), VIPS_REGION_ADDR(region, 0, top + y),
                        rowBytes);
        // Each exit by failure releases the region before throwing.
        if (!sink.writeRows(static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(rect.height), strip.data(),
                            why)) {
            g_object_unref(region);
            throw CodecFailure{ImageError::encodingFailed, why};
        }
    }
    g_object_unref(region);
    if (!sink.finish(why)) throw CodecFailure{ImageError::encodingFailed, why};
}

}  // namespace sys::detail
