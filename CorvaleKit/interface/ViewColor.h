#pragma once

#include "CorvaleKit/platform/Color.h"
#include "System/UI/Color.h"

namespace corvale {

// The kit's colour as the view framework draws it: the same interface colour, so a light/dark
// pair still picks its side when it is drawn. The one place the two colour types meet.
sys::Color viewColor(const Color& color);

}  // namespace corvale
