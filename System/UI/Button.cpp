/*
 * The titled form wraps the title in a Text view and forwards to the other, which stores the label
 * and action in a button node and wraps it as a view.
 */
#include "System/UI/Button.h"

#include "System/UI/Text.h"
#include "System/UI/detail/Nodes.h"

namespace sys {

View Button(std::string title, std::function<void()> action) { return Button(std::move(action), Text(std::move(title))); }

View Button(std::function<void()> action, View label) {
    auto node = std::make_shared<detail::ButtonNode>();
    node->label = std::move(label);
    node->action = std::move(action);
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

}  // namespace sys
