#include "System/Graphics/Vips/VipsPixelCodec.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "System/Graphics/ImageError.h"
#include "System/Graphics/Vips/RowImage.h"
#include "System/Graphics/Vips/VipsRuntime.h"
#include "System/Graphics/Vips/VipsSaver.h"

namespace sys::detail {

using vips::VImage;

namespace {

vips::VSource sourceOf(const EncodedInput& input) {
    // libvips takes its own copy of the descriptor, and reads memory where it lies.
    return input.fd >= 0 ? vips::VSource::new_from_descriptor(input.fd)
                         : vips::VSource::new_from_memory(input.bytes, input.count);
}

[[noreturn]] void unsupported(const char* name) {
    throw CodecFailure{ImageError::unsupportedFormat, std::string(name) + " images cannot be opened on this system."};
}

// The picture as 8-bit sRGB or grey, or 16-bit where the target keeps it.
VImage displayable(VImage image, bool keepSixteenBits) {
    const VipsInterpretation in = image.interpretation();
    const VipsBandFormat format = image.format();
    const bool grey = in == VIPS_INTERPRETATION_B_W || in == VIPS_INTERPRETATION_GREY16 ||
                      (image.bands() <= 2 && in == VIPS_INTERPRETATION_MULTIBAND);
    const bool ready8 = format == VIPS_FORMAT_UCHAR &&
                        (in == VIPS_INTERPRETATION_sRGB || in == VIPS_INTERPRETATION_B_W);
    const bool ready16 = keepSixteenBits && format == VIPS_FORMAT_USHORT &&
                         (in == VIPS_INTERPRETATION_RGB16 || in == VIPS_INTERPRETATION_GREY16);
    if (ready8 || ready16) return image;
    if (in == VIPS_INTERPRETATION_MULTIBAND || in == VIPS_INTERPRETATION_HISTOGRAM ||
        in == VIPS_INTERPRETATION_FOURIER || in == VIPS_INTERPRETATION_MATRIX) {
        // No colour meaning to convert from: take the values as they are.
        image = image.copy(VImage::option()->set(
            "interpretation", grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
        if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
        return image;
    }
    image = image.colourspace(grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    return image;
}

VipsKernel kernelOf(PixelStep::Kernel kernel) {
    switch (kernel) {
        case PixelStep::Kernel::nearest: return VIPS_KERNEL_NEAREST;
        case PixelStep::Kernel::linear: return VIPS_KERNEL_LINEAR;
        case PixelStep::Kernel::cubic: return VIPS_KERNEL_CUBIC;
        case PixelStep::Kernel::lanczos3: return VIPS_KERNEL_LANCZOS3;
    }
    return VIPS_KERNEL_LANCZOS3;
}

// Resized to exactly the size asked: libvips rounds the scaled size, and a row or column
// short or over is taken from the edge or cut.
VImage resized(VImage image, const PixelStep& step) {
    // Straight alpha would bleed dark fringes from transparent pixels into opaque ones.
    // An opaque picture (the usual photograph given as RGBA) needs no premultiplying.
    const bool alpha = image.has_alpha() && image.extract_band(image.bands() - 1).min() < 255.0;
    if (alpha) image = image.premultiply();
    image = image.resize(step.x, VImage::option()->set("vscale", step.y)->set("kernel", kernelOf(step.kernel)));
    if (alpha) image = image.unpremultiply().cast(VIPS_FORMAT_UCHAR);
    if (step.width && step.height &&
        (static_cast<std::uint32_t>(image.width()) != step.width || static_cast<std::uint32_t>(image.height()) != step.height))
        image = image.embed(0, 0, static_cast<int>(step.width), static_cast<int>(step.height),
                            VImage::option()->set("extend", VIPS_EXTEND_COPY));
    return image;
}

// The factor (1, 2, 4 or 8) a JPEG is decoded smaller by when the first step is a reduction
// to a quarter or less with a smoothing kernel.
int shrinkOnLoad(const PixelInput& input, const PixelStep* steps, std::size_t stepCount) {
    if (input.rows || !input.loader || std::string_view(input.loader) != "jpegload" || input.orientation != 1 ||
        stepCount == 0)
        return 1;
    const PixelStep& first = steps[0];
    if (first.kind != PixelStep::Kind::resize || first.kernel == PixelStep::Kernel::nearest) return 1;
    const double scale = std::max(first.x, first.y);
    int shrink = 1;
    while (shrink < 8 && scale * shrink * 2 <= 0.5) shrink *= 2;
    return shrink;
}

VImage inverted(VImage image) {
    if (!image.has_alpha()) return image.invert();
    const int colours = image.bands() - 1;
    return image.extract_band(0, VImage::option()->set("n", colours)).invert().cast(VIPS_FORMAT_UCHAR)
        .bandjoin(image.extract_band(colours));
}

}  // namespace

bool VipsPixelCodec::hasOperation(const char* nickname) const { return vipsHasOperation(nickname); }

VImage VipsPixelCodec::load(const PixelInput& input, bool sequential, int jpegShrink) const {
    if (input.rows) return imageFromRows(*input.rows);
    const std::string loader = std::string(input.loader) + "_source";
    if (!vipsHasOperation(loader.c_str())) unsupported(input.name);
    VImage out;
    auto* options = VImage::option()
                        ->set("source", sourceOf(input.encoded))
                        ->set("access", sequential ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM)
                        // Truncated and damaged data must fail, not give a picture padded with grey.
                        ->set("fail_on", VIPS_FAIL_ON_ERROR);
    if (jpegShrink > 1) options->set("shrink", jpegShrink);
    VImage::call(loader.c_str(), options->set("out", &out));
    return out;
}

ImageHeader VipsPixelCodec::readHeader(const char* name, const char* loader, const EncodedInput& input) const {
    PixelInput pixels;
    pixels.name = name;
    pixels.loader = loader;
    pixels.encoded = input;
    try {
        // A sequential loader reads the header only; no pixel is decoded yet.
        VImage image = load(pixels, true);
        ImageHeader header;
        header.width = static_cast<std::uint32_t>(image.width());
        header.height = static_cast<std::uint32_t>(image.height());
        header.hasAlpha = image.has_alpha();
        header.bands = image.bands();
        header.bytesPerSample = static_cast<int>(vips_format_sizeof(image.format()));
        if (image.get_typeof(VIPS_META_ORIENTATION) != 0) {
            const int orientation = image.get_int(VIPS_META_ORIENTATION);
            header.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
        }
        header.interlaced = image.get_typeof("interlaced") != 0 && image.get_int("interlaced") != 0;
        return header;
    } catch (const vips::VError&) {
        throw CodecFailure{ImageError::corrupt, std::string("The ") + name + " image cannot be read: " +
                                                     takeVipsError("its header is damaged") + "."};
    }
}

void VipsPixelCodec::decodeAll(const PixelInput& input) const {
    bool decoded = false;
    try {
        // A JPEG scaled down by eight in the decoder still has every coefficient of its data
        // read and checked, which is where damage shows, at a fraction of the work.
        VImage image = load(input, true);
        // libvips cannot scale a picture smaller than the factor: small ones decode whole.
        if (std::string_view(input.loader) == "jpegload" && std::min(image.width(), image.height()) >= 64)
            image = load(input, true, 8);
        // Strips pulled on this thread, top to bottom: libvips' worker threads can lose a
        // decoder's error (a truncated JPEG then passes now and then), a single reader never.
        VipsRegion* region = vips_region_new(image.get_image());
        decoded = region != nullptr;
        constexpr int kStrip = 16;
        for (int top = 0; decoded && top < image.height(); top += kStrip) {
            VipsRect rect{0, top, image.width(), std::min(kStrip, image.height() - top)};
            decoded = vips_region_prepare(region, &rect) == 0;
        }
        if (region) g_object_unref(region);
    } catch (const vips::VError&) {
        decoded = false;
    }
    if (!decoded)
        throw CodecFailure{ImageError::corrupt, std::string("The ") + input.name + " image is damaged: " +
                                                     takeVipsError("its data does not decode") + "."};
}

void VipsPixelCodec::encode(const PixelInput& input, const EncodeRequest& request, ByteSink& sink) const {
    try {
        // Turning a picture a quarter needs the whole of it; everything else streams.
        VImage image = load(input, input.orientation == 1);
        if (input.orientation != 1) image = image.autorot();
        image = displayable(image, request.keepsSixteenBits);
        if (request.rows && (!request.saver || image.format() == VIPS_FORMAT_UCHAR)) writeRows(image, *request.rows);
        else savePicture(image, request, sink);
    } catch (const vips::VError&) {
        throw CodecFailure{ImageError::encodingFailed, std::string("The image could not be written as ") +
                                                           request.name + ": " +
                                                           takeVipsError("the encoder failed") + "."};
    }
}

}  // namespace sys::detail

namespace sys::detail {

void VipsPixelCodec::render(const PixelInput& input, const PixelStep* steps, std::size_t stepCount,
                            RowSink& rows) const {
    try {
        // A JPEG made much smaller is decoded at half (or a quarter, ...) its size by the
        // decoder itself, leaving the kernel at least a halving to do.
        const int shrink = shrinkOnLoad(input, steps, stepCount);
        // Upright pictures stream from the decoder through the steps; a turn needs the whole.
        VImage image = load(input, input.orientation == 1, shrink);
        if (input.orientation != 1) image = image.autorot();
        image = displayable(image, false);
        for (std::size_t i = 0; i < stepCount; ++i) {
            PixelStep step = steps[i];
            if (i == 0 && shrink > 1) {
                // What is left of the scale once the decoder has shrunk the picture.
                step.x = step.width ? static_cast<double>(step.width) / image.width() : step.x * shrink;
                step.y = step.height ? static_cast<double>(step.height) / image.height() : step.y * shrink;
            }
            switch (step.kind) {
                case PixelStep::Kind::resize: image = resized(image, step); break;
                case PixelStep::Kind::gaussianBlur:
                    if (step.x > 0) image = image.gaussblur(step.x).cast(VIPS_FORMAT_UCHAR);
                    break;
                case PixelStep::Kind::invert: image = inverted(image); break;
            }
        }
        // Made in memory by libvips' worker threads, then handed over: pulling strips on
        // this thread alone was several times slower.
        writeRows(image.copy_memory(), rows);
    } catch (const vips::VError&) {
        throw CodecFailure{ImageError::corrupt, std::string("The ") + input.name + " image could not be drawn: " +
                                                     takeVipsError("its pixels do not decode") + "."};
    }
}

}  // namespace sys::detail
