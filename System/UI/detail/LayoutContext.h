#pragma once

// Internal to System/UI.

#include <cstdint>
#include <optional>

#include "System/UI/Alignment.h"
#include "System/UI/ProposedViewSize.h"
#include "System/UI/TextMeasurer.h"
#include "System/UI/detail/Element.h"

namespace sys::detail {

struct LayoutContext {
    TextMeasurer& measurer;
    std::uint64_t pass;
    // The axis of the stack that is measuring the current child, for its spacers.
    std::optional<Axis> stackAxis;
};

// Sets the stack axis for the children measured while it lives.
class AxisScope {
public:
    AxisScope(LayoutContext& context, std::optional<Axis> axis) : context_(context), saved_(context.stackAxis) {
        context.stackAxis = axis;
    }
    ~AxisScope() { context_.stackAxis = saved_; }

private:
    LayoutContext& context_;
    std::optional<Axis> saved_;
};

// The size an element chooses for a proposal, remembered for the rest of the pass: a stack
// asks each child more than once, and nested stacks would otherwise ask exponentially often.
CGSize measure(Element& element, ProposedViewSize proposal, LayoutContext& context);
// Gives the element its frame (chosen for `proposal`) and places its children.
void place(Element& element, const CGRect& frame, ProposedViewSize proposal, LayoutContext& context);
// The single child of a wrapping view, measured and placed (aligned in `space`) as a
// container's child: a stack's axis does not reach through.
CGSize measureContent(Element& element, ProposedViewSize proposal, LayoutContext& context);
void placeContent(Element& element, ProposedViewSize proposal, Alignment alignment, const CGRect& space, LayoutContext& context);

}  // namespace sys::detail
