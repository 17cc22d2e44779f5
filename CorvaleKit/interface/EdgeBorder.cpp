/*
 * Turns a list of edges into bar rectangles inside a frame, then draws those bars over a view.
 * path works out each bar from the rectangle's origin and size. fill measures the size it is
 * offered with a geometry reader and lays each bar out at the offset path gave it. The two border
 * functions overlay that drawing on a view, so the bars take the view's own size.
 */
#include "CorvaleKit/interface/EdgeBorder.h"

#include "System/UI/GeometryReader.h"
#include "System/UI/Shape.h"
#include "System/UI/Stacks.h"

namespace corvale {

std::vector<sys::CGRect> EdgeBorder::path(const sys::CGRect& rect) const {
    const sys::CGFloat minX = rect.origin.x, minY = rect.origin.y;
    const sys::CGFloat maxX = minX + rect.size.width, maxY = minY + rect.size.height;
    std::vector<sys::CGRect> bars;
    for (auto edge : edges) {
        switch (edge) {
        // For a 100 by 50 rectangle at the origin with width 2: top is (0, 0, 100, 2), bottom is
        // (0, 48, 100, 2) and trailing is (98, 0, 2, 50).
        case sys::Edge::top: bars.push_back(sys::CGRect{{minX, minY}, {rect.size.width, width}}); break;
        case sys::Edge::leading: bars.push_back(sys::CGRect{{minX, minY}, {width, rect.size.height}}); break;
        case sys::Edge::bottom: bars.push_back(sys::CGRect{{minX, maxY - width}, {rect.size.width, width}}); break;
        case sys::Edge::trailing: bars.push_back(sys::CGRect{{maxX - width, minY}, {width, rect.size.height}}); break;
        }
    }
    return bars;
}

sys::View EdgeBorder::fill(const sys::Color& color) const {
    auto shape = *this;
    return sys::GeometryReader([shape, color](const sys::GeometryProxy& proxy) {
        std::vector<sys::View> bars;
        // The rectangle starts at zero, so each bar's origin is exactly its offset from the
        // top-leading corner.
        for (const auto& bar : shape.path(sys::CGRect{{0, 0}, proxy.size})) {
            // Placed by insets from the top-leading corner, so each bar is laid out where it is drawn.
            bars.push_back(sys::Rectangle()
                               .fill(color)
                               .frame(bar.size.width, bar.size.height)
                               .padding(sys::EdgeInsets{bar.origin.y, bar.origin.x, 0, 0}));
        }
        return sys::ZStack(sys::Alignment::topLeading(), std::move(bars));
    });
}

sys::View border(const sys::View& view, sys::CGFloat width, const std::vector<sys::Edge::Value>& edges, const sys::Color& color) {
    return view.overlay(EdgeBorder{width, edges}.fill(color));
}

sys::View border(const sys::View& view, sys::CGFloat width, const sys::Color& color) {
    return border(view, width, {sys::Edge::leading, sys::Edge::trailing, sys::Edge::top, sys::Edge::bottom}, color);
}

}  // namespace corvale
