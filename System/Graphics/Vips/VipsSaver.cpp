/*
 * Encodes a libvips picture with the saver the request names and sends the bytes to a ByteSink. A
 * custom target's write signal forwards each chunk to the sink, and a refusal there returns -1, so
 * the saver fails. Options are chosen per format. TIFF is made whole in a memory buffer and then
 * written. The other formats stream through the target.
 */
#include "System/Graphics/Vips/VipsSaver.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace sys::detail {

using vips::VImage;

namespace {

// Returns the full length when the sink accepts the bytes, and -1 otherwise, which libvips treats
// as a write error.
gint64 writeToSink(VipsTargetCustom* /*target*/, const void* bytes, gint64 length, void* sink) {
    return static_cast<ByteSink*>(sink)->write(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length))
               ? length
               : -1;
}

// Maps a factor to 1–100 quality, using 0.9 when it is not finite. For example, 0.75 gives 75,
// 0.004 rounds to 0 and becomes 1, and 1.5 becomes 100.
int quality(double compressionFactor) {
    if (!std::isfinite(compressionFactor)) compressionFactor = 0.9;
    return std::clamp(static_cast<int>(std::lround(compressionFactor * 100.0)), 1, 100);
}

}  // namespace

void savePicture(const VImage& picture, const EncodeRequest& request, ByteSink& sink) {
    VipsTargetCustom* custom = vips_target_custom_new();
    // The sink's address is the handler's user data, so the sink must outlive every write through
    // this target.
    g_signal_connect(custom, "write", G_CALLBACK(writeToSink), &sink);
    // Takes over the reference from vips_target_custom_new, so the target is released when this
    // function returns.
    vips::VTarget target(VIPS_TARGET(custom));

    VImage image = picture;
    vips::VOption* options = VImage::option();
    switch (request.format) {
        case ImageFormat::png:
            // The level is clamped to zlib's 0–9.
            options->set("compression", std::clamp(request.options.pngCompressionLevel, 0, 9))
                ->set("filter", VIPS_FOREIGN_PNG_FILTER_UP);
            break;
        case ImageFormat::jpeg:
            // JPEG has no transparency: transparent parts become white, as on paper.
            if (image.has_alpha()) image = image.flatten(VImage::option()->set("background", std::vector<double>{255.0}));
            options->set("Q", quality(request.options.compressionFactor));
            break;
        case ImageFormat::tiff:
            options->set("compression", request.options.tiffLZW ? VIPS_FOREIGN_TIFF_COMPRESSION_LZW
                                                                 : VIPS_FOREIGN_TIFF_COMPRESSION_NONE);
            break;
        case ImageFormat::webp:
            options->set("Q", quality(request.options.compressionFactor));
            break;
        // Other formats are saved with the saver's default options.
        default:
            break;
    }
    options->set("in", image);
    if (request.format == ImageFormat::tiff) {
        // libtiff goes back to fill in offsets, which a stream cannot take: the file is made
        // in memory first.
        VipsBlob* blob = nullptr;
        // The blob holds the whole file. It is released after the single write, whether or not the
        // sink accepted it.
        VImage::call((std::string(request.saver) + "_buffer").c_str(), options->set("buffer", &blob));
        std::size_t length = 0;
        const void* bytes = vips_blob_get(blob, &length);
        const bool written = sink.write(static_cast<const std::uint8_t*>(bytes), length);
        vips_area_unref(reinterpret_cast<VipsArea*>(blob));
        if (!written) {
            // A refusing sink is reported through libvips' error buffer, so callers handle it like
            // any saver failure.
            vips_error("corvale", "the output could not be written");
            throw vips::VError();
        }
        return;
    }
    VImage::call((std::string(request.saver) + "_target").c_str(), options->set("target", target));
}

}  // namespace sys::detail
