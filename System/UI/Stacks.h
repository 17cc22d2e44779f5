#pragma once

#include <optional>
#include <vector>

#include "System/UI/View.h"

namespace sys {

// Stacks lay their children out along an axis: the spacing (given, or 8) between neighbours
// is set aside, the children are offered, least flexible first (higher layoutPriority first
// as a group), an equal share of what remains, and placed in their written order, aligned
// across the axis.
View VStack(std::vector<View> content);
View VStack(HorizontalAlignment alignment, std::optional<CGFloat> spacing, std::vector<View> content);
View HStack(std::vector<View> content);
View HStack(VerticalAlignment alignment, std::optional<CGFloat> spacing, std::vector<View> content);
// Children on top of each other, each proposed the whole proposal, aligned; later ones on top
// (zIndex() changes the order).
View ZStack(std::vector<View> content);
View ZStack(Alignment alignment, std::vector<View> content);

// As much room along its stack's axis as it is offered, at least `minLength` (8 by default).
View Spacer(std::optional<CGFloat> minLength = std::nullopt);
// A thin line across the stack's axis, in the separator colour.
View Divider();

}  // namespace sys
