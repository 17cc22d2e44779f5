#pragma once

#include <memory>

#include "System/AppKit/NSAppearance.h"

namespace corvale {

struct NSAppearanceExt {
    NSAppearanceExt() = delete;

    // Vibrant light when `light`, vibrant dark otherwise.
    static std::shared_ptr<const sys::NSAppearance> getLightScheme(bool light);
};

// Dark aqua, vibrant dark or one of their high-contrast forms.
bool isSysDarkMode(const sys::NSAppearance& appearance);
// The light or dark member of the appearance's family (aqua, vibrant, and the high-contrast
// form of each); aqua for an appearance of no family, dark or not.
sys::NSAppearance::Name resolvedName(const sys::NSAppearance& appearance, bool isDarkMode);

}  // namespace corvale
