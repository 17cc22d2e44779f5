#include "CorvaleKit/platform/MacOSKit.h"

#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "System/AppKit/NSAlert.h"
#include "System/AppKit/NSAppearance.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Error.h"

namespace corvale {

void MacOSKit::alertError(const std::exception& err) {
    const auto* error = dynamic_cast<const sys::Error*>(&err);
    sys::DispatchQueue::main().async([message = error ? error->localizedDescription() : std::string(err.what())] {
        sys::NSAlert alert;
        alert.addButton(KText::sysOK());
        alert.messageText = message;
        alert.alertStyle = sys::NSAlert::Style::critical;
        // The kit's dialogs follow its own light/dark setting, not the system's.
        alert.appearanceName =
            KitDefaults::color_scheme_light().value() ? sys::NSAppearance::aqua : sys::NSAppearance::darkAqua;
        alert.runModal();
    });
}

}  // namespace corvale
