/*
 * Stores the content builder in a geometry-reader node and wraps the node as a view; the builder
 * is not called here.
 */
#include "System/UI/GeometryReader.h"

#include "System/UI/detail/Nodes.h"

namespace sys {

View GeometryReader(std::function<View(const GeometryProxy&)> content) {
    auto node = std::make_shared<detail::GeometryReaderNode>();
    node->content = std::move(content);
    return View(std::shared_ptr<const detail::ViewNode>(std::move(node)));
}

}  // namespace sys
