/*
 * Builds a text-field view node with the placeholder and the binding; the binding sits in a shared
 * pointer, so copies of the node share one binding.
 */
#include "System/UI/TextField.h"

#include "System/UI/detail/Nodes.h"

namespace sys {

View TextField(std::string placeholder, Binding<std::string> text) {
    auto node = std::make_shared<detail::TextFieldNode>();
    node->placeholder = std::move(placeholder);
    node->text = std::make_shared<Binding<std::string>>(std::move(text));
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

}  // namespace sys
