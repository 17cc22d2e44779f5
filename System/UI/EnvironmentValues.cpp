/*
 * Two environments are equal when every built-in field matches and their custom maps hold the same
 * keys, with values that the stored comparer finds equal.
 */
#include "System/UI/EnvironmentValues.h"

namespace sys {

bool EnvironmentValues::operator==(const EnvironmentValues& other) const {
    if (colorScheme != other.colorScheme || isEnabled != other.isEnabled || controlSize != other.controlSize ||
        font != other.font || foregroundColor != other.foregroundColor || tint != other.tint ||
        lineLimit != other.lineLimit || multilineTextAlignment != other.multilineTextAlignment ||
        layoutDirection != other.layoutDirection || buttonStyle != other.buttonStyle ||
        progressViewStyle != other.progressViewStyle || displayScale != other.displayScale ||
        custom_.size() != other.custom_.size()) {
        return false;
    }
    // The sizes already match and map keys are unique, so finding every key of this map in the
    // other shows that both key sets are the same.
    for (const auto& [key, entry] : custom_) {
        auto found = other.custom_.find(key);
        if (found == other.custom_.end() || !entry.equal(entry.value.get(), found->second.value.get())) return false;
    }
    return true;
}

}  // namespace sys
