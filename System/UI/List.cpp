/*
 * List puts its rows in a ListRowsNode inside a vertical ScrollView on the control background
 * colour. listStyle() stores the style in the environment under ListStyleKey, so every list below
 * the modified view reads it.
 */
#include "System/UI/List.h"

#include "System/AppKit/NSColor.h"
#include "System/UI/Color.h"
#include "System/UI/EnvironmentValues.h"
#include "System/UI/ScrollView.h"
#include "System/UI/detail/ListRowsNode.h"

namespace sys {

View List(std::vector<View> rows) {
    auto node = std::make_shared<detail::ListRowsNode>();
    node->rows = std::move(rows);
    return ScrollView(Axis::vertical, true, View(std::shared_ptr<const detail::ViewNode>(std::move(node))))
        .background(Color(NSColor::controlBackgroundColor()));
}

View View::listStyle(const ListStyle& style) const {
    return environment([style](EnvironmentValues& values) { values.set<detail::ListStyleKey>(style); });
}

}  // namespace sys
