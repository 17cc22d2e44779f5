#pragma once

#include <vector>

#include "System/UI/Color.h"
#include "System/UI/UnitPoint.h"
#include "System/UI/View.h"

namespace sys {

// A gradient along the line from `startPoint` to `endPoint` of the view's own square, its
// colours spaced evenly; as a view it fills the whole proposal, as a shape does.
class LinearGradient : public View {
public:
    LinearGradient(std::vector<Color> colors, UnitPoint startPoint, UnitPoint endPoint);
};

}  // namespace sys
