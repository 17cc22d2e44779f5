#pragma once

#include <memory>
#include <string>

#include "System/UI/View.h"

namespace sys {

class Bundle;
class NSImage;

// An image. Not resizable, it is its natural size in points whatever is proposed; resizable,
// it takes the proposal (with aspectRatio(), the largest size of its ratio inside it, or the
// smallest that covers it). An image that could not be had is the empty image: no size,
// nothing drawn.
class Image : public View {
public:
    // The image file `name` (with or without its extension; png, jpg, gif, tiff, bmp, webp
    // are tried) in the resources of `bundle` (the main bundle). Files are read once per
    // process.
    explicit Image(const std::string& name, const Bundle* bundle = nullptr);
    // Image(nsImage:).
    explicit Image(std::shared_ptr<const NSImage> image);
    // A symbol of the desktop's symbol set, drawn as a glyph in the current font.
    static Image systemName(const std::string& name);

    Image resizable() const;

    std::shared_ptr<const NSImage> nsImage() const;
    bool isEmpty() const;

private:
    Image() = default;
};

}  // namespace sys
