#pragma once

#include <functional>
#include <optional>
#include <string>

#include "System/UI/Binding.h"
#include "System/UI/Edge.h"
#include "System/UI/State.h"
#include "System/UI/View.h"

namespace corvale {

// A click tooltip: a tap on the content opens a popover next to it and a second tap closes
// it; the popover's content gets the open flag, so it can close itself; the pointer resting
// on the content shows `tips`. Closing the popover any other way (a click outside, Escape)
// resets the flag, so the next tap opens it again.
struct TipsOnClickModifier {
    sys::State<bool> isShow{false};
    std::function<sys::View(sys::Binding<bool>)> innerView;
    // The edge of the content the popover's arrow sits on; none lets the desktop choose (the
    // top here).
    std::optional<sys::Edge::Value> edge;
    std::string tips;

    sys::View body(sys::View content) const;
};

sys::View tooltipOnClick(const sys::View& view, std::optional<sys::Edge::Value> edge, std::string tips,
                         std::function<sys::View(sys::Binding<bool>)> innerView);
// The popover shows `text` exactly `maxWidth` wide, wrapped onto as many lines as it needs and
// `lineSpacing` apart, selectable, with a Copy button (Return presses it) under it when `copyButton` is
// true; the help tag is the kit's "click to view details".
sys::View tooltipOnClick(const sys::View& view, const std::string& text, sys::CGFloat maxWidth, sys::CGFloat lineSpacing,
                         bool copyButton);

// The text panel of the text form: what the popover shows.
sys::View tooltipTextPanel(const std::string& text, sys::CGFloat maxWidth, sys::CGFloat lineSpacing, bool copyButton);

}  // namespace corvale
