#pragma once

#include "System/AppKit/NSGeometry.h"

namespace sys {
class NSFont;
}

namespace corvale {

// The line height a new layout gives text in this font.
sys::CGFloat getLineHeight(const sys::NSFont& font);

}  // namespace corvale
