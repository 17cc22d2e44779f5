#pragma once

// Alignment guides: a view may say where one of its alignments lies (its leading edge, its top,
// or an alignment of the caller's own), and a stack lines its children up on it: a vertical
// stack on a horizontal guide, a horizontal stack on a vertical one.

#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "System/Graphics/Geometry.h"
#include "System/UI/Alignment.h"
#include "System/UI/View.h"

namespace sys {

// A horizontal alignment of one's own; views that give no explicit value for it have
// `defaultValue` of their size.
struct HorizontalAlignmentID {
    CGFloat (*defaultValue)(CGSize size);
};

// The vertical counterpart, read by horizontal stacks.
struct VerticalAlignmentID {
    CGFloat (*defaultValue)(CGSize size);
};

// One alignment along a direction: a standard one (leading, centre, trailing; or top,
// centre, bottom), or one of one's own (compared by identity).
template <class Standard, class OwnID>
struct Guide {
    Standard standard = Standard::center;
    const OwnID* custom = nullptr;

    Guide(Standard alignment) : standard(alignment) {}  // NOLINT: implicit by design
    Guide(const OwnID& id) : custom(&id) {}             // NOLINT: implicit by design

    // The guide's place in a view of `size` that gives no explicit value for it.
    CGFloat defaultValue(CGSize size) const {
        const CGFloat length = std::is_same_v<Standard, HorizontalAlignment> ? size.width : size.height;
        if (custom) return custom->defaultValue ? custom->defaultValue(size) : length / 2;
        return Alignment::unitPosition(standard) * length;
    }
    bool operator==(const Guide& other) const {
        return custom ? custom == other.custom : !other.custom && standard == other.standard;
    }
};

using HorizontalGuide = Guide<HorizontalAlignment, HorizontalAlignmentID>;
using VerticalGuide = Guide<VerticalAlignment, VerticalAlignmentID>;

// A view's size and its guides, as an alignment guide's closure sees them.
struct ViewDimensions {
    CGFloat width = 0;
    CGFloat height = 0;
    // The explicit value of a guide inside the view, when one is given.
    std::function<std::optional<CGFloat>(const HorizontalGuide&)> explicitValue;
    std::function<std::optional<CGFloat>(const VerticalGuide&)> explicitVerticalValue;

    // The guide's explicit value in this view, else its default.
    CGFloat operator[](const HorizontalGuide& guide) const;
    CGFloat operator[](const VerticalGuide& guide) const;
};

// The view with `guide` placed at what `computeValue` returns (in the view's own
// coordinates).
View alignmentGuide(const View& view, HorizontalGuide guide, std::function<CGFloat(const ViewDimensions&)> computeValue);
View alignmentGuide(const View& view, VerticalGuide guide, std::function<CGFloat(const ViewDimensions&)> computeValue);

// A vertical stack that lines its children up on `alignment`.
View VStack(HorizontalGuide alignment, std::optional<CGFloat> spacing, std::vector<View> content);
// A horizontal stack that lines its children up on `alignment`.
View HStack(VerticalGuide alignment, std::optional<CGFloat> spacing, std::vector<View> content);

}  // namespace sys
