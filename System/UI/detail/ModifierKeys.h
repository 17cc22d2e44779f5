#pragma once

// Internal to System/UI: environment values set by modifiers that have no field of their own
// in EnvironmentValues.

#include "System/Graphics/Geometry.h"

namespace sys::detail {

// Extra room between the lines of a text (lineSpacing()).
struct LineSpacingKey {
    using Value = CGFloat;
    static Value defaultValue() { return 0; }
};

// How far a text may shrink its font to fit (minimumScaleFactor()); 1 never shrinks.
struct MinimumScaleFactorKey {
    using Value = CGFloat;
    static Value defaultValue() { return 1; }
};

// Scroll views below do not move (scrollDisabled()).
struct ScrollDisabledKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};

// The texts below may be selected (textSelection()).
struct TextSelectionKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};

// Set by the host: a desktop shows the tree, so a selectable text becomes a desktop leaf.
// Without one (headless, snapshots) the text stays a drawing alone.
struct DesktopLeavesKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};

}  // namespace sys::detail
