#pragma once

// Internal to System/UI.

#include "System/UI/ShapeGeometry.h"
#include "System/UI/detail/BaseNodes.h"

namespace sys::detail {

// contentShape(): the view's whole frame takes the pointer, so clicks on its transparent
// parts count. The frame is tested as a rectangle, whatever the shape rounds off.
class ContentShapeNode : public ModifierNode {
public:
    ShapeGeometry shape;

    const void* typeKey() const override { return typeKeyOf<ContentShapeNode>(); }
    bool isHitSurface() const override { return true; }
};

}  // namespace sys::detail
