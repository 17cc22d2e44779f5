#pragma once

namespace corvale {

// The members of CorvaleApp that need windows and dialogs, which the foundation layer does
// not reach: bringing the application's windows forward, the full-screen test and the crash
// test. Main thread only; the shared application object must exist (it always does in an
// application).
struct CorvaleAppDesktop {
    CorvaleAppDesktop() = delete;

    // Activates the application over the others, then orders its first window to the front.
    static void bringWindowToFront();
    // Unhides the application, then brings forward the key window among two or more
    // windows (none when none is key), or the only window.
    static void bringWindowToFrontWithUnHide();
    // Unhides the application, then makes its first window key and visible in front.
    static void bringWindowToFrontWithUnHideFirst();
    // The application's presentation shows full screen.
    static bool isFullScreen();

    // Asks "Manually trigger a crash?"; on OK the process ends at once, abnormally, leaving a
    // crash report where the system keeps them. Cancel, or no key window: nothing happens.
    static void triggerCrashTest();
};

}  // namespace corvale
