/*
 * Turns names, URLs, bookmarks and bundle resources into Image values, answering each failure with
 * the empty image, a transparent image or a system symbol. local reads the file and records its
 * pixel size on the URL, and localPathWithAutoRestoreAccess wraps local in bookmark restoration
 * and scoped access. Bundle resources are cached per process under a mutex. imageWithColor fills a
 * bitmap with one colour, and snapshot renders views into NSImage, recursing through subviews when
 * the view cannot draw itself.
 */
#include "CorvaleKit/platform/ImageExt.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "CorvaleKit/foundation/BookmarkManager.h"
#include "CorvaleKit/foundation/KitLocalizedString.h"
#include "CorvaleKit/foundation/URLExt.h"
#include "CorvaleKit/platform/NSImageExt.h"
#include "System/AppKit/NSGraphicsContext.h"
#include "System/AppKit/NSScreen.h"
#include "System/AppKit/NSView.h"
#include "System/AppKit/NSWindow.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/URLBookmark.h"
#include "System/Graphics/CGContext.h"
#include "System/UI/NSHostingView.h"

namespace corvale {

using sys::CGFloat;
using sys::CGSize;
using sys::Image;

Image ImageExt::empty() { return Image(std::shared_ptr<const sys::NSImage>()); }

Image ImageExt::path(const std::string& name) {
    // An empty name returns before any bundle lookup.
    if (name.empty()) return empty();
    return Image(name, &sys::Bundle::main());
}

Image ImageExt::nsNilable(const std::shared_ptr<sys::NSImage>& image, CGSize size) {
    // White at alpha 0 premultiplies to bytes 0, 0, 0, 0, so every pixel is fully transparent.
    if (!image) return Image(imageWithColor(*sys::NSColor::white()->withAlphaComponent(0), size));
    // Drawn again, at high quality, each time the picture is needed: nothing is copied now.
    return Image(sys::NSImage::withSize(size, false, [image, size](sys::NSRect) {
        if (auto context = sys::NSGraphicsContext::current()) context->setImageInterpolation(sys::NSImageInterpolation::high);
        // The whole source rectangle is scaled into the requested size; the copy operation
        // replaces the destination pixels rather than blending over them.
        return image->draw(sys::CGRect{{0, 0}, size}, sys::CGRect{{0, 0}, image->size()}, sys::NSCompositingOperation::copy, 1.0);
    }));
}

Image ImageExt::local(const std::optional<sys::URL>& url) {
    if (!url) return empty();
    bool isDirectory = false;
    // fileExists also fills isDirectory; a missing path or a directory returns the empty image
    // without reading anything.
    if (!sys::FileManager::defaultManager().fileExists(url->path(), &isDirectory) || isDirectory) return empty();
    auto image = sys::NSImage::contentsOf(*url);
    if (!image) return empty();
    const CGSize pixels = sizeReal(*image);
    setNSImageWidth(*url, pixels.width);
    setNSImageHeight(*url, pixels.height);
    return Image(std::shared_ptr<const sys::NSImage>(image));
}

Image ImageExt::localPathWithAutoRestoreAccess(const std::string& text) {
    auto url = sys::URL::string(text);
    if (!url) return empty();
    // Files inside the application's own container need no bookmark and are read directly.
    if (isInsideAppContainer(*url)) return local(url);
    // The bookmark is looked up by the same text the caller passed, not by the parsed URL.
    auto restored = BookmarkManager::shared().restoreURL(text);
    if (!restored) return empty();
    if (!sys::startAccessingSecurityScopedResource(*restored)) return empty();
    Image image = local(restored);
    // Stopped after local returns, whether or not it found an image, so each successful start is
    // paired with exactly one stop.
    sys::stopAccessingSecurityScopedResource(*restored);
    return image;
}

Image ImageExt::moduelFileName(const std::string& name, const std::string& type) {
    // Views ask again on every evaluation of their body: each file is read once per process.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const sys::NSImage>> loaded;
    std::shared_ptr<const sys::NSImage> image;
    {
        std::lock_guard lock(mutex);
        // For example "logo" and "png" give the key "logo.png".
        const std::string key = name + "." + type;
        auto found = loaded.find(key);
        if (found != loaded.end()) {
            image = found->second;
        } else {
            if (auto url = kitBundle().urlForResource(name, type)) image = sys::NSImage::contentsOf(*url);
            // A failed load is cached too, as a null pointer, so a missing resource is not looked
            // up again and keeps yielding the symbol.
            loaded.emplace(key, image);
        }
    }
    // Checked after the lock is released, so building the returned Image never holds the mutex.
    if (!image) return Image::systemName("exclamationmark.icloud");
    return Image(image);
}

sys::View fitIcon(const Image& image, CGFloat side) { return fitIcon(image, side, side); }

sys::View fitIcon(const Image& image, CGFloat width, CGFloat height) {
    // Fit keeps the aspect ratio inside the width by height frame and may leave empty bands on two
    // sides.
    return image.resizable().aspectRatio(sys::ContentMode::fit).frame(width, height);
}

// Fill covers the available space and may extend past it; no frame is set here.
sys::View resizeFill(const Image& image) { return image.resizable().aspectRatio(sys::ContentMode::fill); }

// A scale of -1 on one axis mirrors on that axis; the other stays 1.
sys::View flipH(const Image& image) { return image.resizable().scaleEffect(-1, 1); }

sys::View flipV(const Image& image) { return image.resizable().scaleEffect(1, -1); }

std::shared_ptr<sys::NSImage> imageWithColor(const sys::NSColor& color, CGSize size) {
    // Rounded up, then floored at 0: a width of 10.2 gives 11 pixels, a negative width gives 0.
    const auto width = static_cast<std::size_t>(std::max<CGFloat>(0, std::ceil(size.width)));
    const auto height = static_cast<std::size_t>(std::max<CGFloat>(0, std::ceil(size.height)));
    auto srgb = color.usingColorSpace(sys::NSColorSpace::sRGB());
    CGFloat r = 0, g = 0, b = 0, a = 0;
    // A colour with no sRGB form leaves all four components at 0, which gives transparent pixels.
    if (srgb) srgb->getRed(&r, &g, &b, &a);
    // Clamps to [0, 1], scales and rounds: 0.5 becomes 127.5, then 128.
    auto byte = [](CGFloat v) { return static_cast<std::uint8_t>(std::lround(std::clamp<CGFloat>(v, 0, 1) * 255)); };
    // Premultiplied, as the bitmap keeps it.
    const std::uint8_t pixel[4] = {byte(r * a), byte(g * a), byte(b * a), byte(a)};
    // Four bytes per pixel in red, green, blue, alpha order; a zero width or height gives an empty
    // buffer.
    std::vector<std::uint8_t> bytes(width * height * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 4) std::copy(pixel, pixel + 4, bytes.begin() + static_cast<long>(i));
    // The context draws over the filled buffer with 8 bits per component and rows width times 4
    // bytes long; premultipliedLast matches the pixel layout above.
    auto context = sys::CGContext::bitmap(bytes.data(), width, height, 8, width * 4,
                                          sys::CGColorSpace::named(sys::CGColorSpace::sRGB),
                                          static_cast<std::uint32_t>(sys::CGImageAlphaInfo::premultipliedLast));
    auto picture = context ? context->makeImage() : nullptr;
    // When no bitmap could be made, a blank image of the requested size is returned instead.
    if (!picture) return sys::NSImage::withSize(size);
    return sys::NSImage::fromCGImage(picture, size);
}

std::shared_ptr<sys::NSImage> snapshot(const sys::View& view) {
    // The hosting view is sized to its fitting size so that its bounds are non-zero before the
    // drawing overload checks them.
    auto host = std::make_shared<sys::NSHostingView>(view);
    host->setFrameSize(host->fittingSize());
    return snapshot(*host);
}

std::shared_ptr<sys::NSImage> snapshot(sys::NSView& view) {
    const sys::NSSize size = view.bounds().size;
    auto empty = [] { return std::make_shared<sys::NSImage>(sys::NSSize{0, 0}); };
    // A view with no area cannot be drawn and returns the empty image.
    if (size.width <= 0 || size.height <= 0) return empty();
    // Hosting views can render themselves into a bitmap directly.
    if (auto* host = dynamic_cast<sys::NSHostingView*>(&view)) {
        auto image = host->bitmapImage();
        return image ? image : empty();
    }
    // Shown by the desktop: its own drawing of the view, controls and all.
    auto screen = view.window() ? view.window()->screen() : nullptr;
    if (auto* peer = view.peer()) {
        // The window's screen scale gives, for example, double-sized pixels at scale 2; a view
        // without a window or screen uses scale 1.
        if (auto image = peer->snapshot(screen ? screen->backingScaleFactor() : 1)) return image;
    }
    // Else the view's area, clear, with what its subviews show at their frames.
    auto canvas = sys::NSImage::withSize(size);
    canvas->lockFocus();
    // Each subview goes through this same function, so nested hosting views and peers are handled
    // at every depth.
    for (const auto& subview : view.subviews()) {
        if (subview->isHidden()) continue;
        auto picture = snapshot(*subview);
        // Empty results from subviews that could not be drawn are skipped.
        if (picture->hasRepresentation()) {
            // Drawn at the subview's frame in the canvas's coordinates; an empty source rectangle
            // means the whole picture.
            picture->draw(subview->frame(), sys::CGRect{}, sys::NSCompositingOperation::sourceOver, 1.0);
        }
    }
    canvas->unlockFocus();
    return canvas;
}

}  // namespace corvale
