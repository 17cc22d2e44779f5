#pragma once

#include "System/Combine/ObservableObject.h"
#include "System/Combine/Published.h"

namespace corvale {

// Whether a text field marked with focusMonitorX() has the keyboard focus, for code elsewhere
// (a key handler, say) that must know whether typing goes into a field. Main thread only.
class KViewModel : public sys::ObservableObject {
public:
    // The one instance, made at the first use.
    static KViewModel& shared();

    // Written by the monitored fields at each change of their focus; a write of its own is
    // overwritten by the next change.
    sys::Published<bool> isTextFieldFocused{this, false};

    KViewModel() = default;
};

}  // namespace corvale
