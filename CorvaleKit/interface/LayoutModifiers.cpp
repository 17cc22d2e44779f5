/*
 * Implements the kit's text and container modifiers. Each modifier's body applies a fixed chain of
 * framework modifiers, and each free function wraps a view in the matching modifier. The rounded
 * container stacks its content and pads it. It then paints the control background, rounds the
 * corners to containerRadius and strokes the same shape with the kit outline.
 */
#include "CorvaleKit/interface/LayoutModifiers.h"

#include "CorvaleKit/interface/ViewColor.h"
#include "CorvaleKit/platform/ColorExt.h"
#include "System/UI/Color.h"
#include "System/UI/Shape.h"
#include "System/UI/Stacks.h"

namespace corvale {

namespace {

// The clip and the outline both use this radius, so the stroke follows the clipped corners.
constexpr sys::CGFloat containerRadius = 10;

}  // namespace

sys::Color kitOutlineColor(sys::CGFloat opacity) {
    return viewColor(ColorExt::lightSC(Color::sRGB(0, 0, 0, opacity), Color::sRGB(1, 1, 1, opacity)));
}

sys::View KViewSysLineSp::body(sys::View content) const {
    // A limit of 0 would mean none; these texts stop at 10 lines instead.
    return content.fixedSize(false, true).lineLimit(maxLines == 0 ? 10 : maxLines).lineSpacing(lineSpacing);
}

sys::View KViewSysLineSpFixedWidth::body(sys::View content) const {
    // The fixed width comes before the vertical fixedSize, so the text wraps at frameWidth and the
    // height grows to fit every line.
    return content.frame(frameWidth, std::nullopt, sys::Alignment::leading())
        .lineLimit(std::nullopt)
        .lineSpacing(lineSpacing)
        .fixedSize(false, true);
}

sys::View KSysRoundedContainerView::body() const {
    // An empty content function gives an empty view instead of a call on nothing.
    sys::View content = contentView ? contentView() : sys::View();
    sys::View stack = isHStack ? sys::HStack(sys::VerticalAlignment::center, std::nullopt, {content})
                               : sys::VStack(sys::HorizontalAlignment::center, std::nullopt, {content});
    return stack.padding(padding)
        .background(viewColor(ColorExt::controlBackgroundColor()))
        .cornerRadius(containerRadius)
        .overlay(sys::RoundedRectangle(containerRadius, sys::RoundedCornerStyle::continuous).stroke(kitOutlineColor(0.1), 1));
}

sys::View KSysRoundedContainerViewModifier::body(sys::View content) const {
    // The content is captured by value and handed back each time the container builds its body.
    return KSysRoundedContainerView(isHStack, padding, [content] { return content; });
}

sys::View SysDisableScrollModifier::body(sys::View content) const { return content.scrollDisabled(true); }

sys::View TestBGBlackViewModifier::body(sys::View content) const { return content.background(sys::Color::black()); }

sys::View sysMultiLines(const sys::View& view, int maxLines, sys::CGFloat lineSpacing) {
    return view.modifier(KViewSysLineSp{maxLines, lineSpacing});
}

sys::View sysMultiLinesFixedWidth(const sys::View& view, sys::CGFloat frameWidth, sys::CGFloat lineSpacing) {
    return view.modifier(KViewSysLineSpFixedWidth{frameWidth, lineSpacing});
}

sys::View sysRoundContainer(const sys::View& view, sys::CGFloat padding, bool isHStack) {
    return view.modifier(KSysRoundedContainerViewModifier{padding, isHStack});
}

sys::View sysDisableScroll(const sys::View& view) { return view.modifier(SysDisableScrollModifier{}); }

sys::View testBgBlack(const sys::View& view) { return view.modifier(TestBGBlackViewModifier{}); }

}  // namespace corvale
