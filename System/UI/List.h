#pragma once

#include <utility>
#include <vector>

#include "System/UI/Group.h"
#include "System/UI/ListStyle.h"
#include "System/UI/View.h"

namespace sys {

// A scrolling column of rows on the desktop's content background, laid out and drawn as the
// list style in the environment says (listStyle(); plain by default). Rows stand top to bottom;
// each is proposed the list's width less the style's insets and its ideal height, and is at
// least the desktop's row height. The list takes the whole proposal and scrolls as ScrollView
// does. Static rows and ForEach mix: List({Text("All"), ForEach(items, ...)}).
View List(std::vector<View> rows);

// One row per element of a collection, identified by `id` (ForEach's rules).
template <class Collection, class IdOf, class Make>
View List(const Collection& data, IdOf id, Make content) {
    return List(std::vector<View>{ForEach(data, std::move(id), std::move(content))});
}

}  // namespace sys
