/*
 * Keeps the indicator's value inside its range and tells the view's platform peer, if there is
 * one, about each change of value or mode, so the widget always shows the current state.
 */
#include "System/AppKit/NSProgressIndicator.h"

#include <algorithm>

namespace sys {

void NSProgressIndicator::setMinValue(double value) {
    minValue_ = value;
    // The new minimum can exclude the old value, so the current value is clamped again.
    setDoubleValue(value_);
}

void NSProgressIndicator::setMaxValue(double value) {
    maxValue_ = value;
    setDoubleValue(value_);
}

void NSProgressIndicator::setDoubleValue(double value) {
    // std::clamp needs a minimum no greater than the maximum. An empty or inverted range, such as
    // 5 to 5, pins the value to the minimum.
    value_ = maxValue_ > minValue_ ? std::clamp(value, minValue_, maxValue_) : minValue_;
    changed();
}

void NSProgressIndicator::setIndeterminate(bool indeterminate) {
    indeterminate_ = indeterminate;
    changed();
}

double NSProgressIndicator::fraction() const {
    if (indeterminate_ || maxValue_ <= minValue_) return 0;
    return (value_ - minValue_) / (maxValue_ - minValue_);
}

// A newly attached peer gets the current value and mode at once.
void NSProgressIndicator::peerAttached() { changed(); }

void NSProgressIndicator::changed() {
    if (peer()) peer()->valueChanged();
}

}  // namespace sys
