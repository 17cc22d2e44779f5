#pragma once

#include <cstdint>

#include "System/UI/AppStorage.h"
#include "System/UI/View.h"

namespace corvale {

// Shows the content in the colour scheme the person chose, kept in the standard user defaults
// under "setting-themeIndex": 0 (or nothing stored) the system's, 1 light, anything else dark.
// The content follows a change of the setting at once.
struct ThemeModeViewModifier {
    sys::View body(sys::View content) const;

private:
    sys::AppStorage<std::int64_t> themeIndex{0, "setting-themeIndex"};
};

}  // namespace corvale
