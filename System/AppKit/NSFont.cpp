/*
 * Makes the system font as an empty family name at the given size, and asks the windowing layer
 * for line heights.
 */
#include "System/AppKit/NSFont.h"

#include "System/AppKit/PlatformIntegration.h"

namespace sys {

std::shared_ptr<NSFont> NSFont::systemFont(CGFloat size) { return std::make_shared<NSFont>("", size); }

CGFloat NSLayoutManager::defaultLineHeight(const NSFont& font) const {
    return PlatformIntegration::current()->windowing()->lineHeight(font.fontName(), font.pointSize());
}

}  // namespace sys
