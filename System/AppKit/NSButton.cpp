#include "System/AppKit/NSButton.h"

namespace sys {

void NSButton::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (onEnabledChange_) onEnabledChange_();
}

}  // namespace sys
