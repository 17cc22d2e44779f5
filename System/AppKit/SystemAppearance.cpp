#include "System/AppKit/SystemAppearance.h"

#include "System/Foundation/UserDefaults.h"

namespace sys {

void SystemAppearance::publish(std::optional<bool> prefersDark) {
    // A null registration is none: the key reads as absent again.
    UserDefaults::standard().registerDefaults(
        {{styleKey, prefersDark.value_or(false) ? PropertyList(std::string("Dark")) : PropertyList()}});
}

bool SystemAppearance::isDark() { return UserDefaults::standard().stringForKey(styleKey) == "Dark"; }

std::shared_ptr<const NSAppearance> SystemAppearance::appearance() {
    return NSAppearance::named(isDark() ? NSAppearance::darkAqua : NSAppearance::aqua);
}

}  // namespace sys
