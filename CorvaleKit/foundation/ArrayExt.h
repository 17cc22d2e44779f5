#pragma once

#include "System/Foundation/URL.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvale {

// The distinct elements, through a set: their order is not kept.
template <class T>
std::vector<T> unique(const std::vector<T>& array) {
    std::unordered_set<T> set(array.begin(), array.end());
    return {set.begin(), set.end()};
}

template <class T>
bool isNotEmpty(const std::vector<T>& array) {
    return !array.empty();
}

// The last n elements in their order; the whole array when it has n or fewer, none for a
// count below one.
template <class T>
std::vector<T> lastObjects(const std::vector<T>& array, std::ptrdiff_t n) {
    if (n <= 0) return {};
    auto count = static_cast<std::size_t>(n);
    if (count >= array.size()) return array;
    return {array.end() - static_cast<std::ptrdiff_t>(count), array.end()};
}

// The elements in exactly one of the two arrays (symmetric difference), each once, order
// not kept.
template <class T>
std::vector<T> difference(const std::vector<T>& array, const std::vector<T>& from) {
    std::unordered_set<T> mine(array.begin(), array.end());
    std::unordered_set<T> theirs(from.begin(), from.end());
    std::vector<T> result;
    for (const auto& e : mine)
        if (!theirs.contains(e)) result.push_back(e);
    for (const auto& e : theirs)
        if (!mine.contains(e)) result.push_back(e);
    return result;
}

// subscript(at:): the element at the index, or nullopt outside the array.
template <class T>
std::optional<T> at(const std::vector<T>& array, std::ptrdiff_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= array.size()) return std::nullopt;
    return array[static_cast<std::size_t>(index)];
}

// The last path component of each URL, in order.
std::vector<std::string> filenames(const std::vector<sys::URL>& urls);

// True when some URL's path exists and is a folder (symbolic links followed).
bool isHasFolder(const std::vector<sys::URL>& urls);

// Moves the first element equal to `item` to the end; an array without one stays as it is
// (the item is not added).
template <class T>
void repush(std::vector<T>& array, const T& item) {
    auto found = std::find(array.begin(), array.end(), item);
    if (found == array.end()) return;
    T moved = std::move(*found);
    array.erase(found);
    array.push_back(std::move(moved));
}

}  // namespace corvale
