#include "CorvaleKit/platform/ImageExt.h"

#include <map>
#include <memory>
#include <mutex>

#include "CorvaleKit/foundation/KitLocalizedString.h"
#include "System/AppKit/NSImage.h"
#include "System/Foundation/Bundle.h"

namespace corvale {

sys::Image moduleImage(const std::string& fileName, const std::string& type) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const sys::NSImage>> loaded;
    const std::string name = fileName + "." + type;
    std::shared_ptr<const sys::NSImage> image;
    {
        std::lock_guard lock(mutex);
        auto found = loaded.find(name);
        if (found != loaded.end()) {
            image = found->second;
        } else {
            auto url = kitBundle().urlForResource(fileName, type);
            if (url) image = sys::NSImage::contentsOf(*url);
            loaded.emplace(name, image);
        }
    }
    if (!image) return sys::Image::systemName("exclamationmark.icloud");
    return sys::Image(image);
}

}  // namespace corvale
