#pragma once

// Internal to System/UI.

#include <functional>
#include <vector>

#include "System/UI/detail/AnimatedValues.h"
#include "System/UI/detail/BaseNodes.h"

namespace sys::detail {

// onAnimatedValue(): a value that moves under an animation as offsets do, reported to a
// callback each time the value shown changes.
class AnimatableValueNode : public ModifierNode {
public:
    std::vector<CGFloat> value;
    std::function<void(const std::vector<CGFloat>&)> step;

    const void* typeKey() const override { return typeKeyOf<AnimatableValueNode>(); }
    void update(Element& element) const override;
    void draw(Element& element, DrawContext& context) const override;
};

struct ReportedAnimatedValues : AnimatedValues {
    std::optional<std::vector<CGFloat>> reported;
};

}  // namespace sys::detail
