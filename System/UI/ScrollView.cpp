/*
 * Builds scroll view nodes: the one-argument form scrolls vertically with indicators shown, and
 * each axis flag is true only when the given axis equals it.
 */
#include "System/UI/ScrollView.h"

#include "System/UI/detail/Nodes.h"

namespace sys {

View ScrollView(View content) { return ScrollView(Axis::vertical, true, std::move(content)); }

View ScrollView(Axis axis, bool showsIndicators, View content) {
    auto node = std::make_shared<detail::ScrollViewNode>();
    node->vertical = axis == Axis::vertical;
    node->horizontal = axis == Axis::horizontal;
    node->showsIndicators = showsIndicators;
    node->content = std::move(content);
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

}  // namespace sys
