#pragma once

#include <memory>
#include <string>

#include "System/AppKit/NSGeometry.h"

namespace sys {

// A font by family name and size in points.
class NSFont {
public:
    NSFont(std::string fontName, CGFloat pointSize) : fontName_(std::move(fontName)), pointSize_(pointSize) {}

    // The desktop's interface font at this size.
    static std::shared_ptr<NSFont> systemFont(CGFloat size);
    static CGFloat systemFontSize() { return 13; }

    const std::string& fontName() const { return fontName_; }
    CGFloat pointSize() const { return pointSize_; }

private:
    std::string fontName_;
    CGFloat pointSize_;
};

// Lays out text; here only its default line height for a font, which the platform's
// font metrics decide.
class NSLayoutManager {
public:
    CGFloat defaultLineHeight(const NSFont& font) const;
};

}  // namespace sys
