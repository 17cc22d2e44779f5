/*
 * Converts rectangles between the platform's bottom-left-origin points and Qt's top-left-origin
 * integers. The y axis is flipped against the primary screen's bottom edge or against a parent's
 * height.
 */
#include "System/AppKit/Qt/QtGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace sys::detail {

namespace {
// The bottom edge of the primary screen in Qt's coordinates: y of the platform's origin.
int primaryBottom() {
    auto* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the flip is taken against y = 0.
    if (!screen) return 0;
    auto g = screen->geometry();
    return g.y() + g.height();
}

int whole(CGFloat value) { return static_cast<int>(std::lround(value)); }
}  // namespace

QRect toQtRect(const NSRect& rect) {
    int height = whole(rect.size.height);
    // For example, with bottom 1080, y 100 and height 200, the Qt top is 1080 − 100 − 200 = 780;
    // each value is first rounded with lround.
    return QRect(whole(rect.origin.x), primaryBottom() - whole(rect.origin.y) - height, whole(rect.size.width),
                 height);
}

NSRect fromQtRect(const QRect& rect) {
    return NSRect{{CGFloat(rect.x()), CGFloat(primaryBottom() - rect.y() - rect.height())},
                  {CGFloat(rect.width()), CGFloat(rect.height())}};
}

QRect toQtChildRect(const NSRect& rect, CGFloat parentHeight) {
    int height = whole(rect.size.height);
    return QRect(whole(rect.origin.x), whole(parentHeight) - whole(rect.origin.y) - height, whole(rect.size.width),
                 height);
}

}  // namespace sys::detail
