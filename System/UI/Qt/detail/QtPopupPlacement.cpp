/*
 * Places a popup against its anchor on the side that its arrow edge asks for. If it overflows the
 * screen on that axis, it moves to the opposite side when it fits there. It is then clamped into
 * the screen on both axes.
 */
#include "System/UI/Qt/detail/QtPopupPlacement.h"

#include <algorithm>

#include "System/UI/Edge.h"

namespace sys::detail {

namespace {

QPoint besides(const QRect& at, const QSize& size, int arrowEdge) {
    // For example, an anchor 100 wide at x = 200 and a popup 60 wide give a centred x of 200 + 50
    // − 30 = 220.
    const int centreX = at.left() + at.width() / 2 - size.width() / 2;
    const int centreY = at.top() + at.height() / 2 - size.height() / 2;
    switch (arrowEdge) {
    // An arrow on the bottom puts the popup above the anchor, leading puts it to the right,
    // trailing to the left, and any other value below.
    case Edge::bottom: return {centreX, at.top() - size.height()};
    case Edge::leading: return {at.left() + at.width(), centreY};
    case Edge::trailing: return {at.left() - size.width(), centreY};
    default: return {centreX, at.top() + at.height()};
    }
}

int opposite(int arrowEdge) {
    switch (arrowEdge) {
    case Edge::bottom: return Edge::top;
    case Edge::leading: return Edge::trailing;
    case Edge::trailing: return Edge::leading;
    default: return Edge::bottom;
    }
}

bool inside(const QPoint& corner, const QSize& size, const QRect& screen, int arrowEdge) {
    const bool vertical = arrowEdge != Edge::leading && arrowEdge != Edge::trailing;
    // Only the side it stands on counts: the other axis is shifted afterwards.
    return vertical ? corner.y() >= screen.top() && corner.y() + size.height() <= screen.top() + screen.height()
                    : corner.x() >= screen.left() && corner.x() + size.width() <= screen.left() + screen.width();
}

int clampInto(int value, int length, int start, int extent) {
    // Larger than the screen: its start shows, as a menu's top does.
    return std::max(start, std::min(value, start + extent - length));
}

}  // namespace

QPoint popupPosition(const QRect& anchor, const QSize& size, int arrowEdge, const QRect& screen) {
    QPoint corner = besides(anchor, size, arrowEdge);
    if (!inside(corner, size, screen, arrowEdge)) {
        const QPoint flipped = besides(anchor, size, opposite(arrowEdge));
        // The flipped place is kept only when it fits, and otherwise the requested side stays and
        // is clamped.
        if (inside(flipped, size, screen, opposite(arrowEdge))) corner = flipped;
    }
    return {clampInto(corner.x(), size.width(), screen.left(), screen.width()),
            clampInto(corner.y(), size.height(), screen.top(), screen.height())};
}

}  // namespace sys::detail
