/*
 * ProgressView makes a ProgressNode; the no-argument form keeps the node's default fraction, while
 * the value form stores a fraction between 0 and 1.
 */
#include "System/UI/ProgressView.h"

#include <algorithm>

#include "System/UI/detail/Nodes.h"

namespace sys {

View ProgressView() { return View(std::shared_ptr<const detail::ViewNode>(std::make_shared<detail::ProgressNode>())); }

View ProgressView(double value, double total) {
    auto node = std::make_shared<detail::ProgressNode>();
    // For example, 3 of 4 gives 0.75 and 5 of 4 gives 1; a total of 0 or below gives 0 rather than
    // dividing.
    node->fraction = total > 0 ? std::clamp(value / total, 0.0, 1.0) : 0.0;
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

}  // namespace sys
