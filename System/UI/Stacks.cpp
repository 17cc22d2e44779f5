#include "System/UI/Stacks.h"

#include "System/UI/detail/Nodes.h"

namespace sys {

namespace {

View stack(Axis axis, HorizontalAlignment horizontal, VerticalAlignment vertical, std::optional<CGFloat> spacing,
           std::vector<View> content) {
    auto node = std::make_shared<detail::StackNode>();
    node->axis = axis;
    node->horizontal = horizontal;
    node->vertical = vertical;
    node->spacing = spacing;
    node->views = std::move(content);
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

}  // namespace

View VStack(std::vector<View> content) { return VStack(HorizontalAlignment::center, std::nullopt, std::move(content)); }

View VStack(HorizontalAlignment alignment, std::optional<CGFloat> spacing, std::vector<View> content) {
    return stack(Axis::vertical, alignment, VerticalAlignment::center, spacing, std::move(content));
}

View HStack(std::vector<View> content) { return HStack(VerticalAlignment::center, std::nullopt, std::move(content)); }

View HStack(VerticalAlignment alignment, std::optional<CGFloat> spacing, std::vector<View> content) {
    return stack(Axis::horizontal, HorizontalAlignment::center, alignment, spacing, std::move(content));
}

View ZStack(std::vector<View> content) { return ZStack(Alignment::center(), std::move(content)); }

View ZStack(Alignment alignment, std::vector<View> content) {
    auto node = std::make_shared<detail::ZStackNode>();
    node->alignment = alignment;
    node->views = std::move(content);
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

View Spacer(std::optional<CGFloat> minLength) {
    auto node = std::make_shared<detail::SpacerNode>();
    node->minLength = minLength;
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

View Divider() { return View(std::shared_ptr<const detail::ViewNode>(std::make_shared<detail::DividerNode>())); }

}  // namespace sys
