#pragma once

#include <string>

#include "System/Foundation/DateComponentsFormatter.h"

namespace corvale {

// Float forms of the double helpers (DoubleExt.h): the float is widened to double first.

std::string asString(float seconds, sys::DateComponentsFormatter::UnitsStyle style);
std::string asSecString(float seconds, sys::DateComponentsFormatter::UnitsStyle style);
// A percentage with at least one fraction digit, in "en_US".
std::string asPercent(float fraction, int maximumFractionDigits);
std::string formatToString1f(float value);  // printf "%.1f"
// Computed in double and narrowed: 2.25f at one place gives 2.3f.
float rounded(float value, int toPlaces);

}  // namespace corvale
