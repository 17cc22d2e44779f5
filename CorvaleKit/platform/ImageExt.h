#pragma once

#include <memory>
#include <optional>
#include <string>

#include "System/AppKit/NSColor.h"
#include "System/AppKit/NSImage.h"
#include "System/AppKit/NSView.h"
#include "System/Foundation/URL.h"
#include "System/UI/Image.h"
#include "System/UI/View.h"

namespace corvale {

// The kit's ways to make the declarative Image from what its screens show. Every loader
// answers a failure with a fallback image, never with an error.
struct ImageExt {
    ImageExt() = delete;

    // Image(path:): a named image of the application's resources; the empty image when there
    // is none.
    static sys::Image path(const std::string& name);
    // Image(nsNilable:size:): the image redrawn at `size` each time it is drawn (no pixels
    // copied now); without one, a fully transparent image of that size.
    static sys::Image nsNilable(const std::shared_ptr<sys::NSImage>& image, sys::CGSize size);
    // Image(localPathWithAutoRestoreAccess:): a URL text or path; outside the sandbox
    // container through the stored bookmark, with access held only while the file is read.
    static sys::Image localPathWithAutoRestoreAccess(const std::string& text);
    // Image(local:): the file's image, its pixel size written into the URL's image-size slots.
    static sys::Image local(const std::optional<sys::URL>& url);
    // Image(moduelFileName:type:): a file of the kit's resource bundle; the symbol
    // "exclamationmark.icloud" when it is missing.
    static sys::Image moduelFileName(const std::string& name, const std::string& type);

    // The image that draws nothing.
    static sys::Image empty();
};

// Layout shorthands on Image.
sys::View fitIcon(const sys::Image& image, sys::CGFloat side);
sys::View fitIcon(const sys::Image& image, sys::CGFloat width, sys::CGFloat height);
sys::View resizeFill(const sys::Image& image);
// Mirrored left to right, and upside down, about the centre.
sys::View flipH(const sys::Image& image);
sys::View flipV(const sys::Image& image);

// NSImage(color:size:): the colour over the whole size.
std::shared_ptr<sys::NSImage> imageWithColor(const sys::NSColor& color, sys::CGSize size);

// The view drawn into an image at its fitting size; an empty image (no size) when nothing
// could be drawn (no rendering backend).
std::shared_ptr<sys::NSImage> snapshot(const sys::View& view);
std::shared_ptr<sys::NSImage> snapshot(sys::NSView& view);

}  // namespace corvale
