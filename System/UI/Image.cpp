/*
 * Builds image views by making an ImageNode that holds either a loaded NSImage or a symbol glyph,
 * then installing it as the View's node. File images go through a cache shared by the whole
 * process. The cache is keyed by bundle path and name and guarded by a mutex, so repeated body
 * evaluations reuse one NSImage. System symbols map to a Unicode glyph: a missing ".fill" variant
 * falls back to its outline, and an unknown name gives "?". resizable() copies the node rather
 * than editing it, because views hold their nodes as const.
 */
#include "System/UI/Image.h"

#include <map>
#include <mutex>

#include "System/AppKit/NSImage.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/URL.h"
#include "System/UI/SystemSymbol.h"
#include "System/UI/detail/Nodes.h"

namespace sys {

namespace {

// Images read from bundles, once per file and process: a view's body names its image at every
// evaluation.
std::shared_ptr<const NSImage> bundleImage(const std::string& name, const Bundle& bundle) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const NSImage>> loaded;
    // An empty name returns null without touching the cache, so Image("") becomes the empty image.
    if (name.empty()) return nullptr;
    // The bundle path and name are joined with a newline, so the same name in two bundles gets two
    // separate cache entries.
    const std::string cacheKey = bundle.bundleURL().path() + "\n" + name;
    {
        std::lock_guard lock(mutex);
        // The lock is released before the files are read, so loading never holds the mutex; two
        // threads asking for the same new file may both load it, and the later store wins.
        if (auto found = loaded.find(cacheKey); found != loaded.end()) return found->second;
    }
    std::shared_ptr<const NSImage> image;
    // Extensions are tried in this order, starting with the empty one; the first URL whose
    // contents decode ends the search.
    for (const char* extension : {"", "png", "jpg", "jpeg", "gif", "tiff", "bmp", "webp"}) {
        if (auto url = bundle.urlForResource(name, extension)) {
            if ((image = NSImage::contentsOf(*url))) break;
        }
    }
    std::lock_guard lock(mutex);
    // A failed load is stored as null too, so a missing file is not searched for again at the next
    // evaluation.
    loaded[cacheKey] = image;
    return image;
}

// Symbols drawn as glyphs the desktop's fonts carry.
std::string symbolGlyph(const std::string& name) {
    static const std::map<std::string, std::string> glyphs = {
        {"exclamationmark.icloud", "\u26A0"}, {"exclamationmark.triangle", "\u26A0"},
        {"exclamationmark.circle", "\u2757"}, {"checkmark", "\u2713"},
        {"checkmark.circle", "\u2714"},       {"xmark", "\u2715"},
        {"xmark.circle", "\u2716"},           {"info.circle", "\u24D8"},
        {"questionmark.circle", "?"},         {"gear", "\u2699"},
        {"star", "\u2606"},                   {"star.fill", "\u2605"},
        {"heart", "\u2661"},                  {"heart.fill", "\u2665"},
        {"plus", "+"},                        {"minus", "\u2212"},
        {"chevron.right", "\u203A"},          {"chevron.left", "\u2039"},
        {"arrow.right", "\u2192"},            {"arrow.left", "\u2190"},
        {"arrow.up", "\u2191"},               {"arrow.down", "\u2193"},
        {"doc", "\U0001F4C4"},                {"folder", "\U0001F4C1"},
        {"photo", "\U0001F5BC"},              {"magnifyingglass", "\U0001F50D"},
    };
    auto found = glyphs.find(name);
    // A filled variant the fonts lack is drawn as its outline.
    const std::string fill = ".fill";
    // The size check keeps a bare ".fill" from being stripped to an empty name; "gear.fill", which
    // has no entry, is looked up again as "gear".
    if (found == glyphs.end() && name.size() > fill.size() && name.ends_with(fill)) {
        found = glyphs.find(name.substr(0, name.size() - fill.size()));
    }
    return found != glyphs.end() ? found->second : std::string("?");
}

}  // namespace

// A null bundle means the main bundle; the work is delegated to the NSImage constructor.
Image::Image(const std::string& name, const Bundle* bundle)
    : Image(bundleImage(name, bundle ? *bundle : Bundle::main())) {}

Image::Image(std::shared_ptr<const NSImage> image) {
    auto node = std::make_shared<detail::ImageNode>();
    node->image = std::move(image);
    // Assigning a fresh View replaces the node that the default-constructed base held.
    static_cast<View&>(*this) = View(std::shared_ptr<const detail::ViewNode>(node));
}

Image Image::systemName(const std::string& name) {
    auto node = std::make_shared<detail::ImageNode>();
    node->symbol = symbolGlyph(name);
    // symbolName is set only when SystemSymbol::aspectRatio(name) yields a value; otherwise the
    // node carries the glyph alone.
    if (SystemSymbol::aspectRatio(name)) node->symbolName = name;
    Image image;
    static_cast<View&>(image) = View(std::shared_ptr<const detail::ViewNode>(node));
    return image;
}

Image Image::resizable() const {
    // The current node is assumed to be an ImageNode, as every Image constructor makes one;
    // copying it leaves the original view untouched.
    auto node = std::make_shared<detail::ImageNode>(static_cast<const detail::ImageNode&>(*this->node()));
    node->resizable = true;
    Image image;
    static_cast<View&>(image) = View(std::shared_ptr<const detail::ViewNode>(node));
    return image;
}

std::shared_ptr<const NSImage> Image::nsImage() const { return static_cast<const detail::ImageNode&>(*node()).image; }

bool Image::isEmpty() const {
    auto& node = static_cast<const detail::ImageNode&>(*this->node());
    // An image from systemName is never empty here, since symbolGlyph returns "?" at worst.
    return !node.image && node.symbol.empty();
}

}  // namespace sys
