/*
 * Window and presentation helpers over the shared application object. Each front-bringing member
 * first activates or unhides the application, then reads its current window list and acts on one
 * window only if the list is non-empty, so an application with no windows is only activated or
 * unhidden. The crash test goes through MacOSKit's confirmation dialog before ending the process.
 */
#include "CorvaleKit/platform/CorvaleAppDesktop.h"

#include <cstdlib>

#include "CorvaleKit/platform/MacOSKit.h"
#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"

namespace corvale {

namespace {

// Shared by both unhide variants so the chosen window ends up both key and visible, even one that
// was hidden.
void showInFront(sys::NSWindow& window) {
    window.makeKeyAndOrderFront();
    window.setIsVisible(true);
}

}  // namespace

void CorvaleAppDesktop::bringWindowToFront() {
    auto& application = sys::NSApplication::shared();
    application.activate(true);
    const auto windows = application.windows();
    // orderFrontRegardless raises the first window even when activation has not yet made the
    // application active.
    if (!windows.empty()) windows.front()->orderFrontRegardless();
}

void CorvaleAppDesktop::bringWindowToFrontWithUnHide() {
    auto& application = sys::NSApplication::shared();
    application.unhide();
    const auto windows = application.windows();
    // With two or more windows the first in the list need not be the one in use, so the key window
    // is chosen; when none is key the loop ends and no window is shown.
    if (windows.size() >= 2) {
        for (const auto& window : windows) {
            if (window->isKeyWindow()) return showInFront(*window);
        }
    } else if (!windows.empty()) {
        showInFront(*windows.front());
    }
}

void CorvaleAppDesktop::bringWindowToFrontWithUnHideFirst() {
    auto& application = sys::NSApplication::shared();
    application.unhide();
    const auto windows = application.windows();
    if (!windows.empty()) showInFront(*windows.front());
}

bool CorvaleAppDesktop::isFullScreen() {
    // Tests only the fullScreen bit of the option set; other options set alongside it do not
    // change the answer.
    return (sys::NSApplication::shared().currentSystemPresentationOptions() &
            sys::NSApplication::PresentationOptions::fullScreen) != 0;
}

void CorvaleAppDesktop::triggerCrashTest() {
    // abort() skips every clean-up and leaves the core dump the system's crash reporting keeps.
    if (MacOSKit::confirm("Manually trigger a crash?")) std::abort();
}

}  // namespace corvale
