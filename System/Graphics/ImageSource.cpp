#include "System/Graphics/ImageSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include <vips/vips8>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/detail/BmpCodec.h"
#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/PngChunks.h"
#include "System/Graphics/detail/VipsRuntime.h"

namespace sys {

using vips::VImage;
using vips::VOption;

namespace {

// A blob over our own bytes that keeps them alive: a loader that libvips caches may outlive
// this source, and large files are not copied just to be read.
int releaseBytes(void* /*bytes*/, void* area) {
    delete static_cast<std::shared_ptr<const Data>*>(static_cast<VipsArea*>(area)->client);
    return 0;
}

VipsBlob* sharedBlob(const std::shared_ptr<const Data>& data) {
    VipsBlob* blob = vips_blob_new(releaseBytes, data->bytes(), data->count());
    reinterpret_cast<VipsArea*>(blob)->client = new std::shared_ptr<const Data>(data);
    return blob;
}

}  // namespace

struct ImageSource::Decoder {
    VipsBlob* blob = nullptr;
    detail::BmpHeader bmp;

    ~Decoder() {
        if (blob) vips_area_unref(reinterpret_cast<VipsArea*>(blob));
    }
};

namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::string formatName(ImageFormat format) {
    switch (format) {
    case ImageFormat::png: return "PNG";
    case ImageFormat::jpeg: return "JPEG";
    case ImageFormat::gif: return "GIF";
    case ImageFormat::tiff: return "TIFF";
    case ImageFormat::webp: return "WebP";
    case ImageFormat::bmp: return "BMP";
    case ImageFormat::heic: return "HEIC";
    case ImageFormat::heif: return "HEIF";
    }
    return "image";
}

[[noreturn]] void tooLarge(std::uint64_t width, std::uint64_t height, const ImageLimits& limits) {
    throw ImageError(ImageError::tooLarge,
                     "The image is " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
                         " pixels, more than the limit of " + std::to_string(limits.maxWidth) +
                         " \u00d7 " + std::to_string(limits.maxHeight) + " pixels and " +
                         std::to_string(limits.maxPixels) + " pixels in all.");
}

void checkLimits(std::uint64_t width, std::uint64_t height, const ImageLimits& limits) {
    if (width == 0 || height == 0)
        throw ImageError(ImageError::corrupt, "The image has no pixels.");
    if (!limits.admits(width, height)) tooLarge(width, height, limits);
}

// Sizes some formats declare in their first bytes, checked before any decoder sees the data.
void precheckHeader(ImageFormat format, const Data& data, const ImageLimits& limits) {
    const std::uint8_t* b = data.bytes();
    const std::size_t n = data.count();
    if (format == ImageFormat::png) {
        if (n < 24 || be32(b + 8) != 13 || std::string_view(reinterpret_cast<const char*>(b + 12), 4) != "IHDR")
            throw ImageError(ImageError::corrupt, "The PNG image has no valid header.");
        checkLimits(be32(b + 16), be32(b + 20), limits);
    } else if (format == ImageFormat::gif) {
        if (n < 13) throw ImageError(ImageError::corrupt, "The GIF image has no valid header.");
        // The logical screen; a frame may not be larger than it, a screen of 0 is tolerated.
        std::uint64_t w = b[6] | (b[7] << 8), h = b[8] | (b[9] << 8);
        if (w && h && !limits.admits(w, h)) tooLarge(w, h, limits);
    }
}

VOption* loadOptions(bool sequential) {
    return VImage::option()
        ->set("access", sequential ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM)
        // Truncated and damaged data must fail, not give a picture padded with grey.
        ->set("fail_on", VIPS_FAIL_ON_ERROR);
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

Data takeBlob(VipsBlob* blob) {
    std::size_t length = 0;
    const void* bytes = vips_blob_get(blob, &length);
    Data data(bytes, length);
    vips_area_unref(reinterpret_cast<VipsArea*>(blob));
    return data;
}

std::atomic<std::uint64_t> encodes{0};

int quality(double compressionFactor) {
    if (!std::isfinite(compressionFactor)) compressionFactor = 0.9;
    return std::clamp(static_cast<int>(std::lround(compressionFactor * 100.0)), 1, 100);
}

}  // namespace

ImageSource::~ImageSource() = default;

std::uint64_t ImageSource::encodeCount() { return encodes.load(); }

std::string ImageSource::typeIdentifier() const { return sys::typeIdentifier(format_); }

std::shared_ptr<const ImageSource> ImageSource::open(Data bytes, const ImageLimits& limits) {
    detail::ensureVips();
    auto format = sniffImageFormat(bytes.bytes(), bytes.count());
    if (!format) throw ImageError(ImageError::notAnImage, "The data is not an image in a known format.");
    if (!canDecode(*format))
        throw ImageError(ImageError::unsupportedFormat,
                         formatName(*format) + " images cannot be opened on this system.");
    if (bytes.count() > limits.maxEncodedBytes)
        throw ImageError(ImageError::tooLarge, "The image file is larger than the limit of " +
                                                   std::to_string(limits.maxEncodedBytes) + " bytes.");
    precheckHeader(*format, bytes, limits);

    std::shared_ptr<ImageSource> source(new ImageSource());
    source->format_ = *format;
    source->data_ = std::make_shared<const Data>(std::move(bytes));
    source->decoder_ = std::make_unique<Decoder>();
    const Data& data = *source->data_;
    if (*format == ImageFormat::bmp) {
        auto header = detail::readBmpHeader(data.bytes(), data.count());
        checkLimits(header.width, header.height, limits);
        source->width_ = header.width;
        source->height_ = header.height;
        source->hasAlpha_ = header.hasAlpha;
        source->decoder_->bmp = header;
    } else {
        source->decoder_->blob = sharedBlob(source->data_);
        try {
            // Opening reads the header only; no pixel is decoded yet.
            VImage header = source->load(true);
            checkLimits(static_cast<std::uint64_t>(header.width()),
                        static_cast<std::uint64_t>(header.height()), limits);
            source->width_ = static_cast<std::uint32_t>(header.width());
            source->height_ = static_cast<std::uint32_t>(header.height());
            source->hasAlpha_ = header.has_alpha();
            if (header.get_typeof(VIPS_META_ORIENTATION) != 0) {
                int orientation = header.get_int(VIPS_META_ORIENTATION);
                source->orientation_ = orientation >= 1 && orientation <= 8 ? orientation : 1;
            }
        } catch (const vips::VError&) {
            throw ImageError(ImageError::corrupt,
                             "The " + formatName(*format) + " image cannot be read: " +
                                 detail::takeVipsError("its header is damaged") + ".");
        }
    }
    return source;
}

std::shared_ptr<const ImageSource> ImageSource::open(const URL& url, const ImageLimits& limits) {
    const std::string path = url.path();
    // A folder, a device or a pipe is never an image, and reading one could block or never end.
    // (A missing file is left to the read below, which reports it in the usual words.)
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw Error::withDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                     "\u201c" + url.lastPathComponent() + "\u201d is not a file.");
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limits.maxEncodedBytes)
        throw ImageError(ImageError::tooLarge, "The image file is larger than the limit of " +
                                                   std::to_string(limits.maxEncodedBytes) + " bytes.");
    Data bytes;
    try {
        bytes = Data::contentsOf(url, limits.maxEncodedBytes);
    } catch (const Error& error) {
        // The file grew past the limit between the check and the read.
        if (error.domain() == NSCocoaErrorDomain && error.code() == NSFileReadTooLargeError)
            throw ImageError(ImageError::tooLarge, error.localizedDescription());
        throw;
    }
    return open(std::move(bytes), limits);
}

std::shared_ptr<const ImageSource> ImageSource::create(Data bytes, const ImageLimits& limits) {
    try {
        return open(std::move(bytes), limits);
    } catch (const Error&) {
        return nullptr;
    }
}

std::shared_ptr<const ImageSource> ImageSource::createWithURL(const URL& url, const ImageLimits& limits) {
    try {
        return open(url, limits);
    } catch (const Error&) {
        return nullptr;
    }
}

VImage ImageSource::load(bool sequential) const {
    switch (format_) {
    case ImageFormat::png: return VImage::pngload_buffer(decoder_->blob, loadOptions(sequential));
    case ImageFormat::jpeg: return VImage::jpegload_buffer(decoder_->blob, loadOptions(sequential));
    case ImageFormat::gif: return VImage::gifload_buffer(decoder_->blob, loadOptions(sequential));
    case ImageFormat::tiff: return VImage::tiffload_buffer(decoder_->blob, loadOptions(sequential));
    case ImageFormat::webp: return VImage::webpload_buffer(decoder_->blob, loadOptions(sequential));
    case ImageFormat::heic:
    case ImageFormat::heif: return VImage::heifload_buffer(decoder_->blob, loadOptions(sequential));
    case ImageFormat::bmp: {
        auto pixels = detail::decodeBmp(data_->bytes(), data_->count(), decoder_->bmp);
        const int bands = decoder_->bmp.hasAlpha ? 4 : 3;
        VipsImage* image = vips_image_new_from_memory_copy(
            pixels.data(), pixels.size(), static_cast<int>(width_), static_cast<int>(height_),
            bands, VIPS_FORMAT_UCHAR);
        if (!image) throw vips::VError();
        VImage result(image);
        return result.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    }
    }
    throw ImageError(ImageError::unsupportedFormat, "Unknown image format.");
}

void ImageSource::validate() const {
    if (validated_.load()) return;
    VImage image;
    bool decoded = false;
    try {
        image = load(true);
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
        throw ImageError(ImageError::corrupt, "The " + formatName(format_) + " image is damaged: " +
                                                  detail::takeVipsError("its data does not decode") + ".");
    validated_.store(true);
}

void ImageSource::validateStructure() const {
    if (format_ == ImageFormat::png) detail::checkPngChunks(data_->bytes(), data_->count());
    else validate();
}

bool ImageSource::isValid() const {
    try {
        validate();
        return true;
    } catch (const Error&) {
        return false;
    }
}

Data ImageSource::encode(ImageFormat target, const ImageEncodeOptions& options) const {
    if (!canEncode(target))
        throw ImageError(ImageError::unsupportedFormat,
                         formatName(target) + " images cannot be written on this system.");
    // Encoders run on libvips' worker threads, which may miss a decoder's error: damaged
    // data is caught first, once per source. (Holding the decoded picture to spare the
    // encoder a second decode was measured slower: filling tens of megabytes of fresh
    // memory costs more than decoding again while streaming.)
    validate();
    encodes.fetch_add(1);
    try {
        // Turning a picture a quarter needs the whole of it; everything else streams.
        VImage image = load(orientation_ == 1);
        if (orientation_ != 1) image = image.autorot();
        const bool keep16 = target == ImageFormat::png || target == ImageFormat::tiff;
        image = displayable(image, keep16);
        switch (target) {
        case ImageFormat::png:
            return takeBlob(image.pngsave_buffer(
                VImage::option()
                    ->set("compression", std::clamp(options.pngCompressionLevel, 0, 9))
                    ->set("filter", VIPS_FOREIGN_PNG_FILTER_UP)));
        case ImageFormat::tiff: return takeBlob(image.tiffsave_buffer());
        case ImageFormat::gif: return takeBlob(image.gifsave_buffer());
        case ImageFormat::webp:
            return takeBlob(image.webpsave_buffer(VImage::option()->set("Q", quality(options.compressionFactor))));
        case ImageFormat::jpeg:
            // JPEG has no transparency: transparent parts become white, as on paper.
            if (image.has_alpha())
                image = image.flatten(VImage::option()->set("background", std::vector<double>{255.0}));
            return takeBlob(image.jpegsave_buffer(VImage::option()->set("Q", quality(options.compressionFactor))));
        case ImageFormat::bmp: {
            if (image.bands() <= 2) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
            if (image.bands() > 4) image = image.extract_band(0, VImage::option()->set("n", 4));
            std::size_t size = 0;
            void* pixels = image.write_to_memory(&size);
            try {
                Data bmp = detail::encodeBmp(static_cast<const std::uint8_t*>(pixels),
                                               static_cast<std::uint32_t>(image.width()),
                                               static_cast<std::uint32_t>(image.height()), image.bands());
                g_free(pixels);
                return bmp;
            } catch (...) {
                g_free(pixels);
                throw;
            }
        }
        case ImageFormat::heic:
        case ImageFormat::heif: break;
        }
    } catch (const vips::VError&) {
        throw ImageError(ImageError::encodingFailed,
                         "The image could not be written as " + formatName(target) + ": " +
                             detail::takeVipsError("the encoder failed") + ".");
    }
    throw ImageError(ImageError::unsupportedFormat,
                     formatName(target) + " images cannot be written on this system.");
}

}  // namespace sys
