#pragma once

#include <memory>
#include <vector>

#include "CorvaleKit/foundation/MyAppsId.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/NSWindowDelegate.h"

namespace corvale {

// The promotion panel in a window of its own, 1024 by 720, centred, its own delegate. It is
// not released when closed; the application keeps it while it is open.
class TorvaneAppsWin : public sys::NSWindow, public sys::NSWindowDelegate {
public:
    // Made only whole, with its content and peer.
    static std::shared_ptr<TorvaneAppsWin> make(const std::vector<MyAppsId>& apps);
    ~TorvaneAppsWin() override;

    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return true; }
    bool windowShouldClose(sys::NSWindow&) override { return true; }
    void windowWillClose(sys::NSWindow&) override;

private:
    TorvaneAppsWin();
};

// CorvaleApp's members that show the kit's windows, which the foundation layer does not reach.
struct CorvaleAppViews {
    CorvaleAppViews() = delete;

    // CorvaleApp.openMoreOfMyAppsWin(apps:): a new promotion window, key and in front; the
    // caller keeps no reference to it.
    static void openMoreOfMyAppsWin(const std::vector<MyAppsId>& apps);
};

}  // namespace corvale
