/*
 * Mirrors a view's focus into the shared view model: it attaches the focus binding, copies each
 * change across and clears the flag on disappearance.
 */
#include "CorvaleKit/interface/KFocusViewModifier.h"

#include "CorvaleKit/interface/KViewModel.h"

namespace corvale {

sys::View KFocusViewModifier::body(sys::View content) const {
    return content.focused(isFocused.binding())
        .onChange(isFocused.get(), [](const bool& focused) { KViewModel::shared().isTextFieldFocused.set(focused); })
        .onDisappear([] { KViewModel::shared().isTextFieldFocused.set(false); });
}

sys::View focusMonitorX(const sys::View& view) { return view.modifier(KFocusViewModifier{}); }

}  // namespace corvale
