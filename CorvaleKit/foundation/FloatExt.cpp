/*
 * Float overloads that widen to double and forward to the double helpers, narrowing back only in
 * rounded.
 */
#include "CorvaleKit/foundation/FloatExt.h"

#include "CorvaleKit/foundation/DoubleExt.h"

namespace corvale {

std::string asString(float seconds, sys::DateComponentsFormatter::UnitsStyle style) {
    return asString(static_cast<double>(seconds), style);
}

std::string asSecString(float seconds, sys::DateComponentsFormatter::UnitsStyle style) {
    return asSecString(static_cast<double>(seconds), style);
}

std::string asPercent(float fraction, int maximumFractionDigits) {
    // The minimum is fixed at one fraction digit, so 0.5f with a maximum of 2 gives "50.0%".
    return asPercent(static_cast<double>(fraction), 1, maximumFractionDigits);
}

std::string formatToString1f(float value) {
    return formatToString1f(static_cast<double>(value));
}

float rounded(float value, int toPlaces) {
    // Widening 2.25f is exact, so the double path rounds 22.5 to 23 before narrowing back to
    // float.
    return static_cast<float>(rounded(static_cast<double>(value), toPlaces));
}

}  // namespace corvale
