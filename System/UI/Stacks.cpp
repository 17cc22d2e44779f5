/*
 * Builds stack, guide, spacer and divider nodes for layout to read, and resolves alignment guide
 * values on view dimensions. VStack and HStack share one helper that fills a StackNode and leaves
 * the alignment of the other axis at center. The guide forms also pass a custom guide pointer
 * beside the standard alignment. alignmentGuide wraps a view in a node holding the guide and the
 * closure that computes its value.
 */
#include "System/UI/Stacks.h"

#include "System/UI/AlignmentGuide.h"
#include "System/UI/detail/Nodes.h"

namespace sys {

namespace {

// The custom guide pointers are stored as given. A null pointer means only the standard alignment
// applies on that axis.
View stack(Axis axis, HorizontalAlignment horizontal, VerticalAlignment vertical, std::optional<CGFloat> spacing,
           std::vector<View> content, const HorizontalAlignmentID* customHorizontal = nullptr,
           const VerticalAlignmentID* customVertical = nullptr) {
    auto node = std::make_shared<detail::StackNode>();
    node->axis = axis;
    node->horizontal = horizontal;
    node->vertical = vertical;
    // An empty spacing is stored as is, so layout resolves the default itself.
    node->spacing = spacing;
    node->customHorizontal = customHorizontal;
    node->customVertical = customVertical;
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

// alignment.custom fills the horizontal slot and the vertical slot stays null; a vertical stack
// aligns only across, horizontally.
View VStack(HorizontalGuide alignment, std::optional<CGFloat> spacing, std::vector<View> content) {
    return stack(Axis::vertical, alignment.standard, VerticalAlignment::center, spacing, std::move(content),
                 alignment.custom);
}

View HStack(VerticalGuide alignment, std::optional<CGFloat> spacing, std::vector<View> content) {
    // The horizontal custom slot is passed null explicitly so that alignment.custom lands in the
    // vertical slot.
    return stack(Axis::horizontal, HorizontalAlignment::center, alignment.standard, spacing, std::move(content), nullptr,
                 alignment.custom);
}

// A value from the view's own guides wins. When the callback is unset or returns none, the guide's
// default, computed from the view's width and height, is used.
CGFloat ViewDimensions::operator[](const HorizontalGuide& guide) const {
    if (explicitValue) {
        if (auto value = explicitValue(guide)) return *value;
    }
    return guide.defaultValue({width, height});
}

CGFloat ViewDimensions::operator[](const VerticalGuide& guide) const {
    if (explicitVerticalValue) {
        if (auto value = explicitVerticalValue(guide)) return *value;
    }
    return guide.defaultValue({width, height});
}

namespace {

// One builder serves both guide directions, and the Guide type picks the node type that stores the
// guide.
template <class Guide>
View guided(const View& view, Guide guide, std::function<CGFloat(const ViewDimensions&)> computeValue) {
    auto node = std::make_shared<detail::AlignmentGuideNodeOf<Guide>>(guide);
    node->content = view;
    node->computeValue = std::move(computeValue);
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

}  // namespace

View alignmentGuide(const View& view, HorizontalGuide guide, std::function<CGFloat(const ViewDimensions&)> computeValue) {
    return guided(view, guide, std::move(computeValue));
}

View alignmentGuide(const View& view, VerticalGuide guide, std::function<CGFloat(const ViewDimensions&)> computeValue) {
    return guided(view, guide, std::move(computeValue));
}

// An empty minLength is stored as is and left for layout to resolve.
View Spacer(std::optional<CGFloat> minLength) {
    auto node = std::make_shared<detail::SpacerNode>();
    node->minLength = minLength;
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

View Divider() { return View(std::shared_ptr<const detail::ViewNode>(std::make_shared<detail::DividerNode>())); }

}  // namespace sys
