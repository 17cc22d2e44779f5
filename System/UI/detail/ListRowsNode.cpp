/*
 * Lays out and draws the rows of a List. Each row is measured with the list's width less the list
 * and row insets and no height, then given a band at least the style's minimum row height tall,
 * with bands stacked top to bottom inside the list insets. placeChildren records those bands in
 * the element's ListRowsState, and draw reads them back to paint alternating backgrounds and
 * separators, so draw shows the bands of the last placement. Both layout methods clear the stack
 * axis, so a row's spacers do not take the list's axis.
 */
#include "System/UI/detail/ListRowsNode.h"

#include <algorithm>
#include <cmath>

#include "System/AppKit/NSColor.h"
#include "System/UI/Color.h"
#include "System/UI/EnvironmentValues.h"
#include "System/UI/detail/DrawContext.h"
#include "System/UI/detail/LayoutContext.h"

namespace sys::detail {

namespace {

// The bands of the rows as last placed, in root coordinates.
struct ListRowsState : ElementState {
    // Rebuilt by each placeChildren; draw shifts them by the list's animated offset.
    std::vector<CGRect> bands;
};

ListStyle styleOf(const Element& element) { return element.env().get<ListStyleKey>(); }

// A row is offered the list's width less the insets, and no height: it takes its ideal one.
ProposedViewSize rowProposal(const ListStyle& style, ProposedViewSize proposal) {
    // Example: width 300 with horizontal list insets 20 and row insets 16 gives 264. A result
    // below zero clamps to 0, and a missing or infinite width passes through unchanged.
    std::optional<CGFloat> width = proposal.width;
    if (width && std::isfinite(*width)) {
        *width = std::max<CGFloat>(0, *width - style.listInsets().horizontal() - style.rowInsets().horizontal());
    }
    return {width, std::nullopt};
}

// Example: a 10-point row with 8 points of vertical row insets gives 18, unless minimumRowHeight
// is larger.
CGFloat bandHeight(const ListStyle& style, CGSize row) {
    return std::max(ListStyle::minimumRowHeight, row.height + style.rowInsets().vertical());
}

}  // namespace

void ListRowsNode::update(Element& element) const { updateChildren(element, rows); }

CGSize ListRowsNode::sizeThatFits(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    std::vector<Element*> children;
    layoutChildren(element, children);
    const ListStyle style = styleOf(element);
    const auto offered = rowProposal(style, proposal);
    // With no axis, rows are measured as a container's children rather than as a stack's.
    AxisScope scope(context, std::nullopt);
    CGFloat height = style.listInsets().vertical();
    CGFloat widest = 0;
    for (Element* child : children) {
        CGSize size = measure(*child, offered, context);
        height += bandHeight(style, size);
        widest = std::max(widest, size.width);
    }
    // A finite proposed width is taken whole; otherwise the list is as wide as its widest row plus
    // both horizontal insets.
    const bool finite = proposal.width && std::isfinite(*proposal.width);
    return {finite ? *proposal.width : widest + style.listInsets().horizontal() + style.rowInsets().horizontal(), height};
}

void ListRowsNode::placeChildren(Element& element, ProposedViewSize proposal, LayoutContext& context) const {
    std::vector<Element*> children;
    layoutChildren(element, children);
    const ListStyle style = styleOf(element);
    const EdgeInsets list = style.listInsets(), row = style.rowInsets();
    const auto offered = rowProposal(style, proposal);
    auto& state = element.stateAs<ListRowsState>();
    // Cleared first so the bands match the current children even after rows are removed.
    state.bands.clear();
    AxisScope scope(context, std::nullopt);
    const CGRect& frame = element.frame;
    // Every band spans the frame's width less the list insets, clamped at 0.
    const CGFloat width = std::max<CGFloat>(0, frame.size.width - list.horizontal());
    CGFloat y = frame.origin.y + list.top;
    for (Element* child : children) {
        CGSize size = measure(*child, offered, context);
        CGRect band{{frame.origin.x + list.leading, y}, {width, bandHeight(style, size)}};
        state.bands.push_back(band);
        // Leading, centred in the band's height.
        CGPoint origin{band.origin.x + row.leading, y + (band.size.height - size.height) / 2};
        // The row is placed with the same proposal it was measured with, so it gets the size
        // measure chose.
        place(*child, CGRect{origin, size}, offered, context);
        y += band.size.height;
    }
}

void ListRowsNode::draw(Element& element, DrawContext& context) const {
    const ListStyle style = styleOf(element);
    const auto& bands = element.stateAs<ListRowsState>().bands;
    // The bands move with the list's own frame while it animates.
    const CGRect shown = context.frameOf(element);
    // The shown frame's offset from the laid-out frame; moved adds it to each stored band.
    const CGFloat dx = shown.origin.x - element.frame.origin.x, dy = shown.origin.y - element.frame.origin.y;
    auto moved = [&](CGRect rect) {
        rect.origin.x += dx;
        rect.origin.y += dy;
        return rect;
    };
    if (style.alternatesRowBackgrounds) {
        // Index 1 of the alternating colours fills the alternate bands. Corners are rounded only
        // when rowCornerRadius is positive.
        const RGBA alternate = context.resolve(Color(NSColor::alternatingContentBackgroundColors()[1]), element);
        const ShapeGeometry shape = style.rowCornerRadius() > 0
                                        ? ShapeGeometry{ShapeGeometry::Kind::roundedRectangle, style.rowCornerRadius(),
                                                        RoundedCornerStyle::continuous}
                                        : ShapeGeometry{};
        for (std::size_t i = 0; i < bands.size(); ++i) {
            if (style.hasAlternateBackground(i)) context.add(display::FillShape{moved(bands[i]), shape, alternate});
        }
    }
    // With fewer than two bands there is nothing to separate.
    if (style.showsSeparators() && bands.size() > 1) {
        const RGBA line = context.resolve(Color(NSColor::separatorColor()), element);
        const EdgeInsets row = style.rowInsets();
        // Between rows, along the bottom of each band but the last, as wide as the content.
        for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
            const CGRect& band = bands[i];
            // A 1-point line at the band's bottom, starting at the row's leading inset, with its
            // width clamped at 0.
            CGRect rect{{band.origin.x + row.leading, band.origin.y + band.size.height - 1},
                        {std::max<CGFloat>(0, band.size.width - row.horizontal()), 1}};
            context.add(display::FillShape{moved(rect), ShapeGeometry{}, line});
        }
    }
    // Rows are drawn last, so they sit above the backgrounds and separators.
    context.drawChildren(element);
}

}  // namespace sys::detail
