#pragma once

#include <memory>
#include <optional>

#include "System/AppKit/NSAppearance.h"

namespace sys {

// The desktop's light or dark choice as the platform keeps it: the text "Dark" under the
// global default "AppleInterfaceStyle" when dark, the key absent otherwise. The desktop
// integration publishes what the desktop says (at start and whenever it changes); every
// reader, the kit's included, reads the standard user defaults.
//
// Published values live in the defaults' registration domain, in memory: they describe this
// session's desktop and must never outlive it in a file. A value stored in the
// application's own domain still wins, as a domain above the global one does.
class SystemAppearance {
public:
    static constexpr const char* styleKey = "AppleInterfaceStyle";

    // true publishes "Dark"; false and nullopt (the desktop does not say) remove the key.
    static void publish(std::optional<bool> prefersDark);
    // "Dark" is what the standard user defaults answer for the key.
    static bool isDark();
    // Dark aqua or aqua, after isDark().
    static std::shared_ptr<const NSAppearance> appearance();
};

}  // namespace sys
