#pragma once

#include <QPalette>

class QWidget;

namespace sys {

// The one palette every widget of ours draws with, in the desktop's light or dark scheme and
// the platform's colours that the hosted views use too (window #ECECEC / #323232, controls
// #FFFFFF / #1E1E1E, text at 85 %, the accent blue). The desktop integration sets it
// application-wide at start and whenever the desktop's scheme changes, so menus, alerts, file
// dialogs and our own windows all follow it.
class QtDesktopPalette {
public:
    static QPalette palette(bool dark);
    // Makes it the application's palette (every widget without a palette of its own).
    static void apply(bool dark);
    // Gives one widget the palette of a scheme other than the application's.
    static void applyTo(QWidget& widget, bool dark);
};

}  // namespace sys
