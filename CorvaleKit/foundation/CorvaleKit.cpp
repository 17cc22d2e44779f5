#include "CorvaleKit/foundation/CorvaleKit.h"

#include <string_view>

#include "CorvaleKit/foundation/KitLocalizedString.h"
#include "System/Base/Fatal.h"
#include "System/Services/FontManager.h"

namespace corvale {

namespace {

void registerFont(std::string_view name, std::string_view extension) {
    auto file = kitBundle().urlForResource(name, extension);
    if (!file || sys::FontManager::shared().faces(*file).empty()) sys::fatal("Couldn't create font from data");
    // A font registered already, or refused, is no reason to stop: the text still draws.
    sys::FontManager::shared().registerFontFile(*file);
}

}  // namespace

void CorvaleKit::registerFonts() {
    for (std::string_view name : {"devopicons", "file-icons", "fontawesome", "mfixx", "octicons"})
        registerFont(name, "ttf");
}

void CorvaleKit::registerFontAwesome() { registerFont("fontawesome", "ttf"); }

}  // namespace corvale
