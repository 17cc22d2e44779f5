#pragma once

#include <functional>

#include "System/UI/View.h"

namespace corvale {

// Multi-line text: as tall as its lines need, at most `maxLines` (0 means 10), `lineSpacing`
// apart.
struct KViewSysLineSp {
    int maxLines = 0;
    sys::CGFloat lineSpacing = 0;
    sys::View body(sys::View content) const;
};

// Multi-line text exactly `frameWidth` wide, leading-aligned, wrapping onto as many lines as
// it needs (no limit), `lineSpacing` apart, and as tall as they are.
struct KViewSysLineSpFixedWidth {
    sys::CGFloat frameWidth = 0;
    sys::CGFloat lineSpacing = 0;
    sys::View body(sys::View content) const;
};

// A rounded, bordered container that stacks its content in a row or a column: padded, on the
// control background, clipped to corners of 10 and outlined 1 point wide in the kit's faint
// light/dark colour ("color_scheme_light" picks its side, not the system appearance).
struct KSysRoundedContainerView {
    KSysRoundedContainerView(bool isHStack, sys::CGFloat padding, std::function<sys::View()> content)
        : contentView(std::move(content)), isHStack(isHStack), padding(padding) {}

    std::function<sys::View()> contentView;
    bool isHStack;
    sys::CGFloat padding;

    sys::View body() const;
};

struct KSysRoundedContainerViewModifier {
    sys::CGFloat padding = 0;
    bool isHStack = false;
    sys::View body(sys::View content) const;
};

// Scrolling switched off.
struct SysDisableScrollModifier {
    sys::View body(sys::View content) const;
};

// A black background, for checking layouts.
struct TestBGBlackViewModifier {
    sys::View body(sys::View content) const;
};

sys::View sysMultiLines(const sys::View& view, int maxLines, sys::CGFloat lineSpacing);
sys::View sysMultiLinesFixedWidth(const sys::View& view, sys::CGFloat frameWidth, sys::CGFloat lineSpacing);
sys::View sysRoundContainer(const sys::View& view, sys::CGFloat padding, bool isHStack);
sys::View sysDisableScroll(const sys::View& view);
sys::View testBgBlack(const sys::View& view);

// The kit's faint outline: black at `opacity` on the light side, white at `opacity` on the
// dark side, the side picked by "color_scheme_light" each time it is drawn.
sys::Color kitOutlineColor(sys::CGFloat opacity);

}  // namespace corvale
