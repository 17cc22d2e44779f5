#pragma once

#include <functional>

#include "System/UI/View.h"

namespace sys {

// What a GeometryReader's content learns: its size, and its frame in the root's coordinates.
struct GeometryProxy {
    CGSize size;
    CGRect frame;
};

// Takes the whole proposal; its content is made for that size and placed at its top-leading
// corner.
View GeometryReader(std::function<View(const GeometryProxy&)> content);

}  // namespace sys
