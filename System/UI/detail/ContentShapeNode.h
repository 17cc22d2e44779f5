#pragma once

// Internal to System/UI.

#include "System/UI/ShapeGeometry.h"
#include "System/UI/detail/BaseNodes.h"

namespace sys::detail {

// contentShape(): the shape drawn in the view's frame takes the pointer, so clicks on its
// transparent parts count and clicks outside the shape (a circle's corners) pass on.
class ContentShapeNode : public ModifierNode {
public:
    ShapeGeometry shape;

    const void* typeKey() const override { return typeKeyOf<ContentShapeNode>(); }
    bool isHitSurface() const override { return true; }
};

}  // namespace sys::detail
