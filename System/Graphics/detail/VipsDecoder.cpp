#include "System/Graphics/detail/VipsDecoder.h"

#include <vips/vips8>

#include "System/Graphics/ImageError.h"
#include "System/Graphics/detail/ImageFormatRow.h"
#include "System/Graphics/detail/VipsRuntime.h"

namespace sys::detail {

using vips::VImage;

namespace {

// A blob over our own bytes that keeps them alive: a loader that libvips caches may outlive
// the source, and large files are not copied just to be read.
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

std::unique_ptr<ImageDecoder> VipsDecoder::create(const ImageFormatRow& row, std::shared_ptr<const Data> bytes) {
    return std::make_unique<VipsDecoder>(row, std::move(bytes));
}

VipsDecoder::VipsDecoder(const ImageFormatRow& row, std::shared_ptr<const Data> bytes)
    : row_(row), blob_(sharedBlob(bytes)) {}

VipsDecoder::~VipsDecoder() { vips_area_unref(reinterpret_cast<VipsArea*>(blob_)); }

ImageDecoder::Header VipsDecoder::readHeader() const {
    try {
        // A sequential loader reads the header only; no pixel is decoded yet.
        VImage image = load(true);
        Header header;
        header.width = static_cast<std::uint32_t>(image.width());
        header.height = static_cast<std::uint32_t>(image.height());
        header.hasAlpha = image.has_alpha();
        if (image.get_typeof(VIPS_META_ORIENTATION) != 0) {
            int orientation = image.get_int(VIPS_META_ORIENTATION);
            header.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
        }
        return header;
    } catch (const vips::VError&) {
        throw ImageError(ImageError::corrupt, std::string("The ") + row_.name + " image cannot be read: " +
                                                  takeVipsError("its header is damaged") + ".");
    }
}

VImage VipsDecoder::load(bool sequential) const {
    VImage out;
    VImage::call(row_.vipsLoader,
                 VImage::option()
                     ->set("access", sequential ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM)
                     // Truncated and damaged data must fail, not give a picture padded with grey.
                     ->set("fail_on", VIPS_FAIL_ON_ERROR)
                     ->set("buffer", blob_)
                     ->set("out", &out));
    return out;
}

}  // namespace sys::detail
