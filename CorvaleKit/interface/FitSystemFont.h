#pragma once

#include "System/UI/View.h"

namespace corvale {

// Makes a text as large as its box allows: the system font at 500 points, shrunk by the
// framework until the text fits the offered width within `lineLimit` lines and the height
// `containerHeight`, centred both ways. The view takes the whole width offered and exactly
// `containerHeight`.
struct FitSystemFont {
    int lineLimit = 1;
    sys::CGFloat containerHeight = 0;
    sys::View body(sys::View content) const;
};

sys::View fitSystemFont(const sys::View& view, int lineLimit, sys::CGFloat containerHeight);

}  // namespace corvale
