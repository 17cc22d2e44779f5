#pragma once

#include <concepts>
#include <utility>
#include <vector>

#include "System/UI/View.h"

namespace sys {

// Nothing: takes no place, draws nothing.
View EmptyView();
// Views that take their places in the parent's list of children.
View Group(std::vector<View> content);

// One view per element of a collection, each identified by an id: an element that keeps its
// id keeps its view (and the view's state) when the collection changes.
View ForEach(std::vector<std::pair<ViewID, View>> items);

template <class Collection, class IdOf, class Make>
View ForEach(const Collection& data, IdOf id, Make content) {
    std::vector<std::pair<ViewID, View>> items;
    for (const auto& element : data) items.emplace_back(ViewID(id(element)), View(content(element)));
    return ForEach(std::move(items));
}

// ForEach(begin..<end): ids are the numbers.
template <class Make>
    requires std::invocable<Make, int>
View ForEach(int begin, int end, Make content) {
    std::vector<std::pair<ViewID, View>> items;
    for (int i = begin; i < end; ++i) items.emplace_back(ViewID(i), View(content(i)));
    return ForEach(std::move(items));
}

}  // namespace sys
