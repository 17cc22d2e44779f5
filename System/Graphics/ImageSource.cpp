#include "System/Graphics/ImageSource.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <semaphore>
#include <string>
#include <thread>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/EncodedBytes.h"
#include "System/Graphics/detail/ImageFormatRow.h"
#include "System/Graphics/detail/PixelCodec.h"
#include "System/Graphics/detail/PixelCodecModule.h"
#include "System/Graphics/detail/PngExifFilter.h"

namespace sys {

namespace {

// Enough for every signature and HEIF's brand list.
constexpr std::size_t kSniffBytes = 4096;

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

[[noreturn]] void tooLargeFile(const ImageLimits& limits) {
    throw ImageError(ImageError::tooLarge, "The image file is larger than the limit of " +
                                               std::to_string(limits.maxEncodedBytes) + " bytes.");
}

[[noreturn]] void cannotWrite(const char* name) {
    throw ImageError(ImageError::unsupportedFormat, std::string(name) + " images cannot be written on this system.");
}

std::string mebibytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

// A file the codec reads, open for the length of one call.
class OpenInput {
public:
    explicit OpenInput(const detail::EncodedBytes& bytes) : file_(bytes.openFile()) {
        input.fd = file_.get();
        if (!file_) {
            input.bytes = bytes.memory();
            input.count = static_cast<std::size_t>(bytes.count());
        }
    }

    detail::EncodedInput input;

private:
    FileDescriptor file_;
};

// Hands encoded bytes to a caller's function. The encoder that calls it is C code, which an
// exception must not cross: one thrown here is kept and thrown again once the encoder is out.
class CallbackSink : public detail::ByteSink {
public:
    explicit CallbackSink(const std::function<void(const std::uint8_t*, std::size_t)>& write) : write_(write) {}
    bool write(const std::uint8_t* bytes, std::size_t count) override {
        try {
            write_(bytes, count);
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    }
    std::exception_ptr failure;

private:
    const std::function<void(const std::uint8_t*, std::size_t)>& write_;
};

ImageError toImageError(const detail::CodecFailure& failure) {
    return ImageError(static_cast<ImageError::Code>(failure.code), failure.message);
}

std::atomic<std::uint64_t> encodes{0};

// Work on a picture takes a turn, the others waiting theirs. Work that streams (a PNG's check,
// a JPEG decoded or encoded in strips) holds almost no memory: it runs on every core. Work
// that holds a whole decoded picture (a GIF, a WebP, an interlaced or turned picture) runs
// two at once, so that many images opened together cost about what two do.
constexpr std::ptrdiff_t kWholePictureTurns = 2;

class DecodeTurn {
public:
    explicit DecodeTurn(bool wholePicture) : semaphore_(wholePicture ? wholePictures() : streams()) {
        semaphore_.acquire();
    }
    ~DecodeTurn() { semaphore_.release(); }
    DecodeTurn(const DecodeTurn&) = delete;
    DecodeTurn& operator=(const DecodeTurn&) = delete;

private:
    using Semaphore = std::counting_semaphore<1024>;
    static Semaphore& streams() {
        static Semaphore semaphore(static_cast<std::ptrdiff_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 1024u)));
        return semaphore;
    }
    static Semaphore& wholePictures() {
        static Semaphore semaphore(kWholePictureTurns);
        return semaphore;
    }
    Semaphore& semaphore_;
};

const detail::ImageFormatRow* writerOf(ImageFormat target) {
    const auto* row = detail::imageFormatRow(target);
    if (!row) cannotWrite("image");
    if (!row->canEncode()) cannotWrite(row->name);
    return row;
}

// Runs the encoder of `row` over the pixels, handing the bytes to `write`.
void encodeWith(const detail::PixelInput& pixels, const detail::ImageFormatRow& row, bool keepsSixteenBits,
                const std::function<void(const std::uint8_t*, std::size_t)>& write, const ImageEncodeOptions& options,
                const detail::PixelCodec& codec) {
    encodes.fetch_add(1);
    CallbackSink caller(write);
    detail::PngExifFilter pngFilter(caller);
    detail::ByteSink& sink = row.format == ImageFormat::png ? static_cast<detail::ByteSink&>(pngFilter) : caller;
    auto rowSink = row.openRowSink ? row.openRowSink(sink, options) : nullptr;
    detail::EncodeRequest request;
    request.format = row.format;
    request.name = row.name;
    request.saver = row.vipsSaver;
    request.rows = rowSink.get();
    request.keepsSixteenBits = keepsSixteenBits;
    request.options = options;
    try {
        codec.encode(pixels, request, sink);
    } catch (const detail::CodecFailure& failure) {
        // The writer's own failure (a full disk) is the one to report.
        if (caller.failure) std::rethrow_exception(caller.failure);
        throw toImageError(failure);
    }
    if (caller.failure) std::rethrow_exception(caller.failure);
}

}  // namespace

ImageSource::ImageSource() = default;
ImageSource::~ImageSource() = default;

std::uint64_t ImageSource::encodeCount() { return encodes.load(); }

std::string ImageSource::typeIdentifier() const { return row_->identifier; }

std::shared_ptr<const Data> ImageSource::sharedData() const { return bytes_->load(); }

std::uint64_t ImageSource::byteCount() const { return bytes_->count(); }

bool ImageSource::inFile() const { return !bytes_->inMemory(); }

FileDescriptor ImageSource::openFile() const { return bytes_->openFile(); }

std::shared_ptr<const ImageSource> ImageSource::open(Data bytes, const ImageLimits& limits) {
    return open(std::make_shared<detail::EncodedBytes>(std::make_shared<const Data>(std::move(bytes))), limits);
}

std::shared_ptr<const ImageSource> ImageSource::open(const URL& url, const ImageLimits& limits) {
    auto bytes = detail::EncodedBytes::file(url.path());
    // Refused before a byte is read.
    if (bytes->count() > limits.maxEncodedBytes) tooLargeFile(limits);
    return open(std::move(bytes), limits);
}

std::shared_ptr<const ImageSource> ImageSource::open(FileDescriptor file, const std::string& name,
                                                     const ImageLimits& limits) {
    auto bytes = detail::EncodedBytes::file(std::move(file), name);
    if (bytes->count() > limits.maxEncodedBytes) tooLargeFile(limits);
    return open(std::move(bytes), limits);
}

std::shared_ptr<const ImageSource> ImageSource::open(std::shared_ptr<const detail::EncodedBytes> bytes,
                                                     const ImageLimits& limits) {
    const std::uint8_t* first = nullptr;
    std::size_t firstCount = 0;
    std::optional<detail::EncodedBytes::Reader> reader;
    if (bytes->count() > 0) {
        reader.emplace(*bytes);
        firstCount = static_cast<std::size_t>(std::min<std::uint64_t>(bytes->count(), kSniffBytes));
        first = reader->take(firstCount);
    }
    const auto* row = detail::sniffImageFormatRow(first, firstCount);
    if (!row) throw ImageError(ImageError::notAnImage, "The data is not an image in a known format.");
    if (bytes->count() > limits.maxEncodedBytes) tooLargeFile(limits);
    // What the first bytes declare is checked before any decoder sees the data.
    if (row->declaredSize)
        if (auto size = row->declaredSize(first, firstCount)) checkLimits(size->width, size->height, limits);
    reader.reset();

    detail::ImageHeader header;
    if (row->readHeader) {
        header = row->readHeader(*bytes);
    } else {
        const auto& codec = detail::pixelCodec(row->name);
        OpenInput input(*bytes);
        try {
            header = codec.readHeader(row->name, row->vipsLoader, input.input);
        } catch (const detail::CodecFailure& failure) {
            throw toImageError(failure);
        }
    }
    checkLimits(header.width, header.height, limits);

    std::shared_ptr<ImageSource> source(new ImageSource());
    source->bytes_ = std::move(bytes);
    source->format_ = row->format;
    source->row_ = row;
    source->width_ = header.width;
    source->height_ = header.height;
    source->orientation_ = header.orientation >= 1 && header.orientation <= 8 ? header.orientation : 1;
    source->hasAlpha_ = header.hasAlpha;
    source->bands_ = header.bands;
    source->bytesPerSample_ = header.bytesPerSample;
    source->interlaced_ = header.interlaced;
    source->limits_ = limits;
    return source;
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

void ImageSource::checkBudget(bool encoding) const {
    // What the decoder must hold at once: nothing for a stream, the whole picture for a
    // format or file that cannot be streamed, and for a picture turned before it is written.
    // Decoders hold pictures as four samples a pixel (RGBA, or coefficients of about that size).
    const int pictures = picturesHeld(encoding);
    const std::uint64_t picture = std::uint64_t{width_} * height_ * static_cast<std::uint64_t>(std::max(bands_, 4)) *
                                  static_cast<std::uint64_t>(bytesPerSample_);
    const std::uint64_t needed = picture * static_cast<std::uint64_t>(pictures);
    if (needed > limits_.decodeBudget)
        throw ImageError(ImageError::tooLarge, std::string("Decoding this ") + row_->name + " image needs about " +
                                                   mebibytes(needed) + " of memory, more than the " +
                                                   mebibytes(limits_.decodeBudget) + " allowed for one image.");
}

int ImageSource::picturesHeld(bool encoding) const {
    int pictures = std::max(row_->picturesHeld, interlaced_ ? 1 : 0);
    if (encoding && orientation_ != 1) pictures = std::max(pictures, 1);
    return pictures;
}

void ImageSource::validate() const {
    if (validated_.load()) return;
    if (row_->openRows) {
        // Our own readers take any bytes the rows hold: whole rows are all there is to check.
        row_->checkStructure(*bytes_);
    } else {
        checkBudget(false);
        const auto& codec = detail::pixelCodec(row_->name);
        DecodeTurn turn(picturesHeld(false) > 0);
        OpenInput input(*bytes_);
        detail::PixelInput pixels;
        pixels.name = row_->name;
        pixels.loader = row_->vipsLoader;
        pixels.encoded = input.input;
        try {
            codec.decodeAll(pixels);
        } catch (const detail::CodecFailure& failure) {
            throw toImageError(failure);
        }
    }
    validated_.store(true);
}

void ImageSource::validateStructure() const {
    if (structureChecked_.load() || validated_.load()) return;
    if (row_->checkStructure) {
        // A PNG's check inflates all of its image data into a small window: a streaming turn.
        DecodeTurn turn(false);
        row_->checkStructure(*bytes_);
    } else {
        validate();
    }
    structureChecked_.store(true);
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
    Data out;
    // Room for the picture unpacked, which an encoded one seldom passes: the bytes are never
    // moved as they grow, and pages not written to take no memory.
    out.vector().reserve(static_cast<std::size_t>(std::uint64_t{width_} * height_ *
                                                      static_cast<std::uint64_t>(std::max(bands_, 3) * bytesPerSample_) +
                                                  height_ + (std::uint64_t{1} << 16)));
    encode(target, [&](const std::uint8_t* bytes, std::size_t count) { out.append(bytes, count); }, options);
    return out;
}

void ImageSource::encode(ImageFormat target, const std::function<void(const std::uint8_t*, std::size_t)>& write,
                         const ImageEncodeOptions& options) const {
    const auto* row = writerOf(target);
    // Encoders run on libvips' worker threads, which may miss a decoder's error: damaged
    // data is caught first, once per source. (Holding the decoded picture to spare the
    // encoder a second decode was measured slower: filling tens of megabytes of fresh
    // memory costs more than decoding again while streaming.)
    validate();
    checkBudget(true);
    const auto& codec = detail::pixelCodec(row_->name);
    // Taken after validate() has given back its own turn.
    DecodeTurn turn(picturesHeld(true) > 0);
    withPixels([&](const detail::PixelInput& pixels) {
        encodeWith(pixels, *row, row->keepsSixteenBits, write, options, codec);
    });
}

void ImageSource::withPixels(const std::function<void(const detail::PixelInput&)>& use) const {
    OpenInput input(*bytes_);
    auto rows = row_->openRows ? row_->openRows(bytes_) : nullptr;
    detail::PixelInput pixels;
    pixels.name = row_->name;
    pixels.loader = row_->vipsLoader;
    pixels.encoded = input.input;
    pixels.rows = rows.get();
    pixels.orientation = orientation_;
    use(pixels);
}

}  // namespace sys

namespace sys {

namespace {

// Every picture a step makes is held whole: each must fit the decode budget.
void checkSteps(std::uint64_t width, std::uint64_t height, const detail::PixelStep* steps, std::size_t count,
                const ImageLimits& limits) {
    auto check = [&](std::uint64_t w, std::uint64_t h) {
        if (!limits.admits(w, h) || w * h * 4 > limits.decodeBudget)
            throw ImageError(ImageError::tooLarge, "A picture of " + std::to_string(w) + " by " + std::to_string(h) +
                                                       " pixels is larger than one image may be.");
    };
    check(width, height);
    for (std::size_t i = 0; i < count; ++i)
        if (steps[i].kind == detail::PixelStep::Kind::resize) check(steps[i].width, steps[i].height);
}

void renderWith(const detail::PixelInput& pixels, const detail::PixelStep* steps, std::size_t count,
                detail::RowSink& rows) {
    const auto& codec = detail::pixelCodec(pixels.name);
    // The result is made whole in memory before it is handed over.
    DecodeTurn turn(true);
    try {
        codec.render(pixels, steps, count, rows);
    } catch (const detail::CodecFailure& failure) {
        throw toImageError(failure);
    }
}

}  // namespace

void ImageSource::checkRender(const detail::PixelStep* steps, std::size_t stepCount) const {
    checkSteps(orientedPixelWidth(), orientedPixelHeight(), steps, stepCount, limits_);
}

void ImageSource::render(const detail::PixelStep* steps, std::size_t stepCount, detail::RowSink& rows) const {
    validate();
    checkRender(steps, stepCount);
    withPixels([&](const detail::PixelInput& pixels) { renderWith(pixels, steps, stepCount, rows); });
}

void ImageSource::render(const detail::RowSource& source, const detail::PixelStep* steps, std::size_t stepCount,
                         detail::RowSink& rows, const ImageLimits& limits) {
    checkSteps(source.width(), source.height(), steps, stepCount, limits);
    detail::PixelInput pixels;
    pixels.name = "bitmap";
    pixels.rows = &source;
    renderWith(pixels, steps, stepCount, rows);
}

Data ImageSource::encode(const detail::RowSource& source, ImageFormat target, const ImageEncodeOptions& options) {
    const auto* row = writerOf(target);
    Data out;
    detail::PixelInput pixels;
    pixels.name = "bitmap";
    pixels.rows = &source;
    encodeWith(pixels, *row, false, [&](const std::uint8_t* bytes, std::size_t count) { out.append(bytes, count); },
               options, detail::pixelCodec(row->name));
    return out;
}

}  // namespace sys
