/*
 * Gives every view small chainable modifiers: each free function takes a view and returns a
 * modified one, so calls nest like f12(easyClick(v)). The conditional helpers either pass the view
 * through a ViewTransform or return it unchanged, and the version helpers compare against
 * viewFrameworkSystemLevel unless a running level is given. The decoration helpers build rounded
 * rectangles, shadows and gradients. The anonymous helpers turn a possibly null interface colour
 * into clear or a blended colour before it becomes a gradient stop. The cursor, form-label and
 * debug helpers attach hover, alignment-guide and geometry-reader behaviour.
 */
#include "CorvaleKit/interface/ViewExt.h"

#include <cstdio>
#include <sstream>

#include "CorvaleKit/interface/LayoutModifiers.h"
#include "CorvaleKit/interface/ViewColor.h"
#include "CorvaleKit/platform/NSColorExt.h"
#include "System/UI/AlignmentGuide.h"
#include "System/UI/GeometryReader.h"
#include "System/UI/LinearGradient.h"
#include "System/UI/ListStyle.h"
#include "System/UI/Shape.h"
#include "System/UI/Stacks.h"

namespace corvale {

namespace {

// The colour blended `fraction` of the way to white; the colour itself when blending gives
// nothing. No colour is clear.
std::shared_ptr<sys::NSColor> towardWhite(const std::shared_ptr<sys::NSColor>& color, sys::CGFloat fraction) {
    // A null colour gives clear, so the gradients below still get two stops when no colour is
    // given.
    if (!color) return sys::NSColor::clear();
    auto blended = color->blended(fraction, *sys::NSColor::white());
    // When blending yields null, the unblended colour stands in, so a stop is never null; with
    // fraction 0.4 the stop lies 40 % of the way to white.
    return blended ? blended : color;
}

// A missing colour becomes clear so it can still be a gradient stop.
std::shared_ptr<sys::NSColor> orClear(const std::shared_ptr<sys::NSColor>& color) {
    return color ? color : sys::NSColor::clear();
}

// Takes the pointer by value and moves it into the view colour.
sys::Color asView(std::shared_ptr<sys::NSColor> color) { return sys::Color(std::move(color)); }

// Shared by f10 to f16: the system font at a fixed point size.
sys::View fixedFont(const sys::View& view, sys::CGFloat size) { return view.font(sys::Font::system(size)); }

}  // namespace

// Only a true condition runs the transform; otherwise the same view comes back untouched.
sys::View if_(const sys::View& view, bool condition, const ViewTransform& transform) {
    return condition ? transform(view) : view;
}

// Unconditional: the transform always runs.
sys::View if_(const sys::View& view, const ViewTransform& transform) { return transform(view); }

sys::View ifv(const sys::View& view, const ViewTransform& transform) { return transform(view); }

sys::View macOS(const sys::View& view, const ViewTransform& transform) { return transform(view); }

// The transform is ignored, so the view is returned as it came.
sys::View iOS(const sys::View& view, const ViewTransform&) { return view; }

// Exactly one of the two transforms runs, chosen by the condition.
sys::View ifElse(const sys::View& view, bool condition, const ViewTransform& ifTrue, const ViewTransform& ifFalse) {
    return condition ? ifTrue(view) : ifFalse(view);
}

// Returns 15, which is at least every version the ifMacOS helpers ask for, so each of them applies
// its transform.
int viewFrameworkSystemLevel() { return 15; }

sys::View ifSystemAtLeast(const sys::View& view, int majorVersion, const ViewTransform& transform, int running) {
    // A running level of 0 means none was given and falls back to the framework's level. With
    // majorVersion 14 and running 0, the check is 15 >= 14 and the transform applies; with running
    // 13 the view comes back unchanged.
    if (running == 0) running = viewFrameworkSystemLevel();
    return running >= majorVersion ? toAnyView(transform(view)) : view;
}

sys::View ifMacOS12(const sys::View& view, const ViewTransform& transform) { return ifSystemAtLeast(view, 12, transform); }
sys::View ifMacOS13(const sys::View& view, const ViewTransform& transform) { return ifSystemAtLeast(view, 13, transform); }
sys::View ifMacOS14(const sys::View& view, const ViewTransform& transform) { return ifSystemAtLeast(view, 14, transform); }
sys::View ifMacOS15(const sys::View& view, const ViewTransform& transform) { return ifSystemAtLeast(view, 15, transform); }

// Views are already type-erased values, so this is the identity.
sys::View toAnyView(const sys::View& view) { return view; }

sys::View sysRoundBG(const sys::View& view, sys::CGFloat cornerRadius, const sys::Color& color) {
    // The filled rounded rectangle goes behind the content, with continuous corners.
    return view.background(sys::RoundedRectangle(cornerRadius, sys::RoundedCornerStyle::continuous).fill(color));
}

sys::View sysRoundBorder(const sys::View& view, sys::CGFloat cornerRadius, const sys::Color& color, sys::CGFloat lineWidth) {
    // The stroke is an overlay, so the border is drawn above the content.
    return view.overlay(sys::RoundedRectangle(cornerRadius, sys::RoundedCornerStyle::continuous).stroke(color, lineWidth));
}

sys::View sysRoundBorderV2(const sys::View& view, sys::CGFloat cornerRadius) {
    return sysRoundBorder(view, cornerRadius, kitOutlineColor(0.1), 1);
}

sys::View sysRoundBorderV3(const sys::View& view, sys::CGFloat cornerRadius) {
    return sysRoundBorder(view, cornerRadius, kitOutlineColor(0.05), 1);
}

sys::View glow(const sys::View& view, const sys::Color& color, sys::CGFloat radius) {
    // Each of the three stacked shadows gets a third of the radius; radius 9 gives three shadows
    // of radius 3.
    return view.shadow(color, radius / 3).shadow(color, radius / 3).shadow(color, radius / 3);
}

sys::View alternatesListBackground(const sys::View& view) { return view.listStyle(sys::ListStyle::inset(true)); }

sys::View backgroundLinearGradient(const sys::View& view, const std::shared_ptr<sys::NSColor>& color) {
    // Runs from the top-leading corner to unit point (1, 1), the bottom-trailing corner. The light
    // stop comes first.
    sys::LinearGradient gradient({asView(towardWhite(color, 0.4)), asView(orClear(color))},
                                 sys::UnitPoint::topLeading(), sys::UnitPoint{1, 1});
    // The gradient lies over a system-grey base, so a clear or null colour still shows grey.
    return view.background(sys::Color(sys::NSColor::systemGray()).overlay(gradient, sys::Alignment::bottomTrailing()));
}

sys::View backgroundLinearGradient(const sys::View& view, const Color& color) {
    return backgroundLinearGradient(view, color.nsColor());
}

sys::View backgroundLinearGradientV2(const sys::View& view, const std::shared_ptr<sys::NSColor>& color) {
    // Bottom to top, starting from the colour and ending 12 % toward white.
    return view.background(sys::LinearGradient({asView(orClear(color)), asView(towardWhite(color, 0.12))},
                                               sys::UnitPoint::bottom(), sys::UnitPoint::top()));
}

sys::View backgroundLinearGradientV2(const sys::View& view, const Color& color) {
    return backgroundLinearGradientV2(view, color.nsColor());
}

sys::View backgroundLinearGradientV3(const sys::View& view, const std::shared_ptr<sys::NSColor>& color) {
    // lighter is only called on a non-null colour; a null colour gives clear at both ends.
    return view.background(sys::LinearGradient({asView(orClear(color)), asView(color ? lighter(*color, 0.2) : sys::NSColor::clear())},
                                               sys::UnitPoint::bottom(), sys::UnitPoint::top()));
}

sys::View backgroundLinearGradientV3(const sys::View& view, const Color& color) {
    return backgroundLinearGradientV3(view, color.nsColor());
}

// Each of f10 to f16 routes through fixedFont with its own size.
sys::View f10(const sys::View& view) { return fixedFont(view, 10); }
sys::View f11(const sys::View& view) { return fixedFont(view, 11); }
sys::View f12(const sys::View& view) { return fixedFont(view, 12); }
sys::View f13(const sys::View& view) { return fixedFont(view, 13); }
sys::View f14(const sys::View& view) { return fixedFont(view, 14); }
sys::View f15(const sys::View& view) { return fixedFont(view, 15); }
sys::View f16(const sys::View& view) { return fixedFont(view, 16); }

// A full rectangle as the content shape makes transparent areas hit-testable too.
sys::View easyClick(const sys::View& view) { return view.contentShape(sys::Rectangle()); }

sys::View cursor(const sys::View& view, std::shared_ptr<sys::NSCursor> cursor) {
    // Every entry is one push and every exit one pop, so the stack is as it was once the
    // pointer has left.
    if (!cursor) return view;
    // The cursor pointer is captured by value, so the cursor lives as long as the hover handler
    // does.
    return view.onHover([cursor](bool inside) {
        if (inside) cursor->push();
        else sys::NSCursor::pop();
    });
}

namespace {

// Where a form row's control begins; rows in a leading stack line up on it.
const sys::HorizontalAlignmentID controlAlignment{[](sys::CGSize size) { return size.width / 2; }};

}  // namespace

// The control's leading edge is registered under controlAlignment. The row's leading alignment is
// then set to that guide, so in a leading-aligned stack every row's control starts at the same x,
// whatever its label width.
sys::View formLabel(const sys::View& view, const sys::View& label) {
    auto control = sys::alignmentGuide(view, controlAlignment,
                                       [](const sys::ViewDimensions& d) { return d[sys::HorizontalAlignment::leading]; });
    return sys::alignmentGuide(sys::HStack(sys::VerticalAlignment::center, std::nullopt, {label, control}),
                               sys::HorizontalAlignment::leading,
                               [](const sys::ViewDimensions& d) { return d[controlAlignment]; });
}

sys::View overlayDebug(const sys::View& view) {
    // The reader's closure runs on each layout. It prints the size with the origin written as 0, 0
    // and returns an empty view, so the overlay draws nothing.
    return view.overlay(sys::GeometryReader([](const sys::GeometryProxy& proxy) {
        std::ostringstream frame;
        frame << "(" << 0 << ", " << 0 << ", " << proxy.size.width << ", " << proxy.size.height << ")";
        std::printf("--------------------------------------------------\n%s\n\n", frame.str().c_str());
        // Flushed each time so the lines appear immediately, even when stdout is buffered.
        std::fflush(stdout);
        return sys::View();
    }));
}

}  // namespace corvale
