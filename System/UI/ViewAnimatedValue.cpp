// onAnimatedValue(): what an animatable modifier sees of its data while an animation runs.

#include "System/UI/View.h"
#include "System/UI/ViewGraph.h"
#include "System/UI/detail/AnimatableValueNode.h"
#include "System/UI/detail/DrawContext.h"

namespace sys {

// Wraps the content in an AnimatableValueNode that carries the target values and the callback that
// receives each value shown while drawing.
View View::onAnimatedValue(std::vector<CGFloat> value, std::function<void(const std::vector<CGFloat>&)> step) const {
    auto node = std::make_shared<detail::AnimatableValueNode>();
    node->content = *this;
    node->value = std::move(value);
    node->step = std::move(step);
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

namespace detail {

void AnimatableValueNode::update(Element& element) const {
    // Each update records the new target with the graph's current time; the modifier's usual
    // update of the content follows.
    element.stateAs<ReportedAnimatedValues>().set(value, element.graph.now());
    ModifierNode::update(element);
}

void AnimatableValueNode::draw(Element& element, DrawContext& context) const {
    auto& state = element.stateAs<ReportedAnimatedValues>();
    // While the values are still moving the context is marked animating, so the display list
    // reports animation and drawing continues.
    if (state.running(context.now)) context.animating = true;
    auto shown = state.at(context.now);
    // step runs only when the shown values differ from the last reported ones, so frames showing
    // the same values do not repeat it, and the first draw always reports.
    if (!state.reported || *state.reported != shown) {
        state.reported = shown;
        if (step) step(shown);
    }
    context.drawChildren(element);
}

}  // namespace detail

}  // namespace sys
