/*
 * Fits text to its box by starting at a 500-point system font and letting the framework's minimum
 * scale factor shrink it. The geometry reader supplies the width the text wraps in and the full
 * size it is centred in. The outer frame fixes the height at containerHeight.
 */
#include "CorvaleKit/interface/FitSystemFont.h"

#include "System/UI/GeometryReader.h"

namespace corvale {

namespace {

constexpr sys::CGFloat largestSize = 500;
// Down to 0.005 points: the text always ends up fitting.
constexpr sys::CGFloat smallestScale = 0.00001;

}  // namespace

sys::View FitSystemFont::body(sys::View content) const {
    const int lines = lineLimit;
    return sys::GeometryReader([content, lines](const sys::GeometryProxy& proxy) {
               return content.font(sys::Font::system(largestSize))
                   .frame(proxy.size.width, std::nullopt)
                   .minimumScaleFactor(smallestScale)
                   .lineLimit(lines)
                   .frame(proxy.size.width, proxy.size.height);
           })
        .frame(std::nullopt, containerHeight);
}

sys::View fitSystemFont(const sys::View& view, int lineLimit, sys::CGFloat containerHeight) {
    return view.modifier(FitSystemFont{lineLimit, containerHeight});
}

}  // namespace corvale
