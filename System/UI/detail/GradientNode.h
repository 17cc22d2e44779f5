/*
 * Declares the node for a gradient view: its colours and the two unit points they run between,
 * which also counts as a hit surface and draws through the view-node interface.
 */
#pragma once

// Internal to System/UI.

#include <vector>

#include "System/UI/Color.h"
#include "System/UI/UnitPoint.h"
#include "System/UI/detail/ViewNode.h"

namespace sys::detail {

class GradientNode : public ViewNode {
public:
    std::vector<Color> colors;
    UnitPoint startPoint;
    UnitPoint endPoint;

    const void* typeKey() const override { return typeKeyOf<GradientNode>(); }
    bool isHitSurface() const override { return true; }
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
};

}  // namespace sys::detail
