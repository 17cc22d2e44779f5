#pragma once

#include "System/UI/Views.h"

namespace corvale {

// Two ready-made icons, 12 points high: the desktop's symbol images fitted to their ratio.
// Each is made at its first read and may be replaced. Main thread only.
class CorvaleIcons {
public:
    CorvaleIcons() = delete;

    // The symbol "info.circle".
    static sys::View info12();
    static void setInfo12(sys::View icon);
    // The symbol "exclamationmark.triangle.fill".
    static sys::View error12();
    static void setError12(sys::View icon);
};

}  // namespace corvale
