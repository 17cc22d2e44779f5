/*
 * Measures a font's default line height with a freshly made layout manager.
 */
#include "CorvaleKit/platform/NSFontExt.h"

#include "System/AppKit/NSFont.h"

namespace corvale {

sys::CGFloat getLineHeight(const sys::NSFont& font) { return sys::NSLayoutManager().defaultLineHeight(font); }

}  // namespace corvale
