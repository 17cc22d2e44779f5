/*
 * Keeps a button's title and enabled state, tells its peer of each change, and sends its action
 * through the shared application.
 */
#include "System/AppKit/NSButton.h"

#include "System/AppKit/NSApplication.h"

namespace sys {

void NSButton::setTitle(std::string title) {
    title_ = std::move(title);
    if (peer()) peer()->valueChanged();
}

void NSButton::setEnabled(bool enabled) {
    // An unchanged value returns early, so the observer and the peer hear only real changes.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (onEnabledChange_) onEnabledChange_();
    if (peer()) peer()->valueChanged();
}

void NSButton::performClick(NSObject* sender) {
    if (!enabled_ || action_.empty()) return;
    // With no sender given, the button itself is the sender; a target that has gone away locks to
    // null.
    NSApplication::shared().sendAction(action_, target().get(), sender ? sender : this);
}

void NSButton::peerAttached() {
    peer()->valueChanged();
}

}  // namespace sys
