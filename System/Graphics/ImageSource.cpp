#include "System/Graphics/ImageSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>

#include <vips/vips8>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/ImageDecoder.h"
#include "System/Graphics/detail/ImageFormatRow.h"
#include "System/Graphics/detail/VipsRuntime.h"

namespace sys {

using vips::VImage;

namespace {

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

[[noreturn]] void cannotWrite(const char* name) {
    throw ImageError(ImageError::unsupportedFormat, std::string(name) + " images cannot be written on this system.");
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

std::atomic<std::uint64_t> encodes{0};

}  // namespace

ImageSource::~ImageSource() = default;

std::uint64_t ImageSource::encodeCount() { return encodes.load(); }

std::string ImageSource::typeIdentifier() const { return row_->identifier; }

std::shared_ptr<const ImageSource> ImageSource::open(Data bytes, const ImageLimits& limits) {
    detail::ensureVips();
    const auto* row = detail::sniffImageFormatRow(bytes.bytes(), bytes.count());
    if (!row) throw ImageError(ImageError::notAnImage, "The data is not an image in a known format.");
    if (!row->canDecode())
        throw ImageError(ImageError::unsupportedFormat,
                         std::string(row->name) + " images cannot be opened on this system.");
    if (bytes.count() > limits.maxEncodedBytes)
        throw ImageError(ImageError::tooLarge, "The image file is larger than the limit of " +
                                                   std::to_string(limits.maxEncodedBytes) + " bytes.");
    // What the first bytes declare is checked before any decoder sees the data.
    if (row->declaredSize)
        if (auto size = row->declaredSize(bytes.bytes(), bytes.count()))
            checkLimits(size->width, size->height, limits);

    std::shared_ptr<ImageSource> source(new ImageSource());
    source->format_ = row->format;
    source->row_ = row;
    source->data_ = std::make_shared<const Data>(std::move(bytes));
    source->decoder_ = row->createDecoder(*row, source->data_);
    const auto header = source->decoder_->readHeader();
    checkLimits(header.width, header.height, limits);
    source->width_ = header.width;
    source->height_ = header.height;
    source->orientation_ = header.orientation;
    source->hasAlpha_ = header.hasAlpha;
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

void ImageSource::validate() const {
    if (validated_.load()) return;
    VImage image;
    bool decoded = false;
    try {
        image = decoder_->load(true);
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
        throw ImageError(ImageError::corrupt, std::string("The ") + row_->name + " image is damaged: " +
                                                  detail::takeVipsError("its data does not decode") + ".");
    validated_.store(true);
}

void ImageSource::validateStructure() const {
    if (row_->checkStructure) row_->checkStructure(data_->bytes(), data_->count());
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
    const auto* row = detail::imageFormatRow(target);
    if (!row) cannotWrite("image");
    if (!row->canEncode()) cannotWrite(row->name);
    // Encoders run on libvips' worker threads, which may miss a decoder's error: damaged
    // data is caught first, once per source. (Holding the decoded picture to spare the
    // encoder a second decode was measured slower: filling tens of megabytes of fresh
    // memory costs more than decoding again while streaming.)
    validate();
    encodes.fetch_add(1);
    try {
        // Turning a picture a quarter needs the whole of it; everything else streams.
        VImage image = decoder_->load(orientation_ == 1);
        if (orientation_ != 1) image = image.autorot();
        return row->save(displayable(image, row->keepsSixteenBits), options);
    } catch (const vips::VError&) {
        throw ImageError(ImageError::encodingFailed, std::string("The image could not be written as ") + row->name +
                                                         ": " + detail::takeVipsError("the encoder failed") + ".");
    }
}

}  // namespace sys
