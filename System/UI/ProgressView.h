#pragma once

#include "System/UI/View.h"

namespace sys {

// An indeterminate spinner (circular; its size follows controlSize()), or a bar filled to
// `value` out of `total`.
View ProgressView();
View ProgressView(double value, double total = 1);

}  // namespace sys
