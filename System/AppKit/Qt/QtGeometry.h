#pragma once

// Internal to the desktop integration.

#include <QRect>
#include <QRectF>

#include "System/AppKit/NSGeometry.h"

namespace sys::detail {

// Global points with the origin at the bottom left of the primary screen, to Qt's global
// coordinates with the origin at its top left, and back.
QRect toQtRect(const NSRect& rect);
NSRect fromQtRect(const QRect& rect);
// A rectangle inside a parent of `parentHeight` points: bottom-left to top-left origin.
QRect toQtChildRect(const NSRect& rect, CGFloat parentHeight);

}  // namespace sys::detail
