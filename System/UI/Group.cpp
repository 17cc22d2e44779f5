/*
 * Group and ForEach store their children, or their id and view pairs, in a node wrapped as a view;
 * EmptyView is a default-constructed View.
 */
#include "System/UI/Group.h"

#include "System/UI/detail/Nodes.h"

namespace sys {

View EmptyView() { return View(); }

View Group(std::vector<View> content) {
    auto node = std::make_shared<detail::GroupNode>();
    node->views = std::move(content);
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

View ForEach(std::vector<std::pair<ViewID, View>> items) {
    auto node = std::make_shared<detail::ForEachNode>();
    node->items = std::move(items);
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

}  // namespace sys
