/*
 * Makes a LinearGradient view from a GradientNode that holds its colours and unit start and end
 * points. At layout the node takes the proposal, filling an unspecified dimension with 10. At draw
 * time it resolves each colour against the element, then emits one FillGradient for the element's
 * frame.
 */
#include "System/UI/LinearGradient.h"

#include "System/UI/detail/DrawContext.h"
#include "System/UI/detail/GradientNode.h"

namespace sys {

namespace {

std::shared_ptr<const detail::ViewNode> gradientNode(std::vector<Color> colors, UnitPoint startPoint, UnitPoint endPoint) {
    auto node = std::make_shared<detail::GradientNode>();
    node->colors = std::move(colors);
    node->startPoint = startPoint;
    node->endPoint = endPoint;
    return node;
}

}  // namespace

LinearGradient::LinearGradient(std::vector<Color> colors, UnitPoint startPoint, UnitPoint endPoint)
    : View(gradientNode(std::move(colors), startPoint, endPoint)) {}

namespace detail {

CGSize GradientNode::sizeThatFits(Element&, ProposedViewSize proposal, LayoutContext&) const {
    // An unspecified dimension is 10, as for shapes and colours.
    return proposal.replacingUnspecified({10, 10});
}

void GradientNode::draw(Element& element, DrawContext& context) const {
    display::FillGradient fill;
    fill.rect = context.frameOf(element);
    for (const auto& color : colors) fill.colors.push_back(context.resolve(color, element));
    // The points stay in unit coordinates of the frame; the painter scales them by the rect when
    // it builds the gradient.
    fill.start = CGPoint{startPoint.x, startPoint.y};
    fill.end = CGPoint{endPoint.x, endPoint.y};
    // With no colours nothing is emitted at all.
    if (!fill.colors.empty()) context.add(std::move(fill));
}

}  // namespace detail

}  // namespace sys
