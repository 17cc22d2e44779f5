/*
 * Clamps a proposed bounds rect against the frame of the first subview, which is taken as the
 * document view.
 */
#include "System/AppKit/NSClipView.h"

#include <algorithm>

namespace sys {

NSRect NSClipView::constrainBoundsRect(const NSRect& proposed) const {
    if (subviews().empty()) return proposed;
    const NSRect document = subviews().front()->frame();
    auto hold = [](CGFloat origin, CGFloat length, CGFloat low, CGFloat high) {
        // max is applied last, so the low edge wins. For example, with a document spanning x
        // 0...100, width 150 and origin 20: min(20, -50) is -50, and max(0, -50) is 0.
        return std::max(low, std::min(origin, high - length));
    };
    NSRect result = proposed;
    result.origin.x = hold(proposed.origin.x, proposed.size.width, minX(document), maxX(document));
    result.origin.y = hold(proposed.origin.y, proposed.size.height, minY(document), maxY(document));
    return result;
}

}  // namespace sys
