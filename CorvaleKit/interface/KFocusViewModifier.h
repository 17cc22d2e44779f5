#pragma once

#include "System/UI/State.h"
#include "System/UI/View.h"

namespace corvale {

// Keeps KViewModel::shared().isTextFieldFocused up to date from the focus of the view it is
// applied to: each change of the view's focus is written there, and leaving the screen writes
// false. Nothing is written when the view is shown.
struct KFocusViewModifier {
    sys::FocusState<bool> isFocused;
    sys::View body(sys::View content) const;
};

// The view with its focus tracked in KViewModel::shared().isTextFieldFocused.
sys::View focusMonitorX(const sys::View& view);

}  // namespace corvale
