#pragma once

#include <functional>
#include <memory>
#include <string>

#include "CorvaleKit/platform/Color.h"
#include "System/AppKit/NSColor.h"
#include "System/AppKit/NSCursor.h"
#include "System/UI/Color.h"
#include "System/UI/View.h"

namespace corvale {

// The kit's small extensions of every view: each takes the view and returns it modified.

using ViewTransform = std::function<sys::View(sys::View)>;

// Conditional application and type erasure. `if` is a keyword here, so the two forms of
// `if(...)` carry a trailing underscore.
sys::View if_(const sys::View& view, bool condition, const ViewTransform& transform);
sys::View if_(const sys::View& view, const ViewTransform& transform);
sys::View ifv(const sys::View& view, const ViewTransform& transform);
// The transform always applies on this desktop, as on the platform these views were made for.
sys::View macOS(const sys::View& view, const ViewTransform& transform);
// Never applies here.
sys::View iOS(const sys::View& view, const ViewTransform& transform);
sys::View ifElse(const sys::View& view, bool condition, const ViewTransform& ifTrue, const ViewTransform& ifFalse);
// The transform applies when the view framework offers what that system version offered
// (`running`, by default the framework's own level, which offers them all).
sys::View ifSystemAtLeast(const sys::View& view, int majorVersion, const ViewTransform& transform,
                          int running = 0);
sys::View ifMacOS12(const sys::View& view, const ViewTransform& transform);
sys::View ifMacOS13(const sys::View& view, const ViewTransform& transform);
sys::View ifMacOS14(const sys::View& view, const ViewTransform& transform);
sys::View ifMacOS15(const sys::View& view, const ViewTransform& transform);
// The major system version whose view features the framework offers.
int viewFrameworkSystemLevel();
// Views are type-erased values already: the view itself.
sys::View toAnyView(const sys::View& view);

// Decoration.
sys::View sysRoundBG(const sys::View& view, sys::CGFloat cornerRadius, const sys::Color& color);
sys::View sysRoundBorder(const sys::View& view, sys::CGFloat cornerRadius, const sys::Color& color, sys::CGFloat lineWidth);
// The faint outline in the kit's light/dark pair at 0.1, and at 0.05.
sys::View sysRoundBorderV2(const sys::View& view, sys::CGFloat cornerRadius);
sys::View sysRoundBorderV3(const sys::View& view, sys::CGFloat cornerRadius);
// Three shadows of `color`, each of radius / 3, one upon the other.
sys::View glow(const sys::View& view, const sys::Color& color, sys::CGFloat radius);
// Lists inside the view take the inset style with alternating row backgrounds.
sys::View alternatesListBackground(const sys::View& view);
// Behind the view, the system grey overlaid by a gradient from the colour blended 40 % toward
// white (top leading) to the colour (bottom trailing).
sys::View backgroundLinearGradient(const sys::View& view, const std::shared_ptr<sys::NSColor>& color);
sys::View backgroundLinearGradient(const sys::View& view, const Color& color);
// From the bottom up: the colour, then the colour blended 12 % toward white.
sys::View backgroundLinearGradientV2(const sys::View& view, const std::shared_ptr<sys::NSColor>& color);
sys::View backgroundLinearGradientV2(const sys::View& view, const Color& color);
// From the bottom up: the colour, then the colour lighter by 0.2 in each component.
sys::View backgroundLinearGradientV3(const sys::View& view, const std::shared_ptr<sys::NSColor>& color);
sys::View backgroundLinearGradientV3(const sys::View& view, const Color& color);

// The system font at a fixed size.
sys::View f10(const sys::View& view);
sys::View f11(const sys::View& view);
sys::View f12(const sys::View& view);
sys::View f13(const sys::View& view);
sys::View f14(const sys::View& view);
sys::View f15(const sys::View& view);
sys::View f16(const sys::View& view);

// The whole rectangle of the view takes clicks, its transparent parts too.
sys::View easyClick(const sys::View& view);
// Shows `cursor` while the pointer is over the view: one push on entering, one pop on leaving.
sys::View cursor(const sys::View& view, std::shared_ptr<sys::NSCursor> cursor);
// `label` before the view in a row (centred vertically, default spacing).
sys::View formLabel(const sys::View& view, const sys::View& label);
// Prints the frame of the view each time it is laid out: 50 hyphens, the frame, a blank line.
sys::View overlayDebug(const sys::View& view);

}  // namespace corvale
