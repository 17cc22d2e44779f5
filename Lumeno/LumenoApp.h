#pragma once

#include <memory>

#include "Lumeno/AppDelegate.h"
#include "System/AppKit/NSApplication.h"

namespace lumeno {

// The application object, named "LumenoApp" in Info.plist's NSPrincipalClass. It makes its
// delegate and keeps it: the application's own reference to its delegate is weak.
class LumenoApp : public sys::NSApplication {
public:
    LumenoApp();

    const std::shared_ptr<AppDelegate> strongDelegate;
};

}  // namespace lumeno
