#pragma once

// Internal to System/UI: the rows of a List, inside the scroll view that moves them.

#include <vector>

#include "System/UI/ListStyle.h"
#include "System/UI/View.h"
#include "System/UI/detail/Element.h"
#include "System/UI/detail/ViewNode.h"

namespace sys::detail {

struct ListStyleKey {
    using Value = ListStyle;
    static Value defaultValue() { return ListStyle::plain(); }
};

// Rows top to bottom, each in a band of its own that the style's backgrounds and separators
// are drawn on.
class ListRowsNode : public ViewNode {
public:
    std::vector<View> rows;

    const void* typeKey() const override { return typeKeyOf<ListRowsNode>(); }
    void update(Element& element) const override;
    CGSize sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const override;
    void draw(Element& element, DrawContext& context) const override;
};

}  // namespace sys::detail
