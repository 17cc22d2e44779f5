/*
 * Maps system appearances to their light or dark counterparts through one table of four families,
 * so dark detection and name resolution read the same pairs.
 */
#include "CorvaleKit/platform/NSAppearanceExt.h"

namespace corvale {

namespace {

using sys::NSAppearance;

// Each family's light and dark member.
struct Family {
    const char* light;
    const char* dark;
};
// Each name appears once, so a lookup matches at most one family.
constexpr Family families[] = {
    {NSAppearance::aqua, NSAppearance::darkAqua},
    {NSAppearance::vibrantLight, NSAppearance::vibrantDark},
    {NSAppearance::accessibilityHighContrastAqua, NSAppearance::accessibilityHighContrastDarkAqua},
    {NSAppearance::accessibilityHighContrastVibrantLight, NSAppearance::accessibilityHighContrastVibrantDark},
};

}  // namespace

// Vibrant names are used for both sides, never aqua.
std::shared_ptr<const NSAppearance> NSAppearanceExt::getLightScheme(bool light) {
    return NSAppearance::named(light ? NSAppearance::vibrantLight : NSAppearance::vibrantDark);
}

// Matched by name against the dark column only, so a light or unlisted appearance gives false.
bool isSysDarkMode(const NSAppearance& appearance) {
    for (const auto& family : families)
        if (appearance.name() == family.dark) return true;
    return false;
}

NSAppearance::Name resolvedName(const NSAppearance& appearance, bool isDarkMode) {
    for (const auto& family : families)
        if (appearance.name() == family.light || appearance.name() == family.dark)
            return isDarkMode ? family.dark : family.light;
    return NSAppearance::aqua;
}

}  // namespace corvale
