#pragma once

#include <memory>
#include <vector>

#include "System/AppKit/NSApplicationDelegate.h"
#include "System/AppKit/NSObject.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/NSWindowDelegate.h"

namespace lumeno {

// The application's delegate: at launch it registers the launch, builds the Edit menu,
// starts the updater and shows the main window with the activation guide; closing that
// window ends the application. The Edit menu's first four items come here ("editSelectAll",
// "editTextCut", "editTextCopy", "editTextPaste") and go on to the first responder.
class AppDelegate : public sys::NSObject, public sys::NSApplicationDelegate, public sys::NSWindowDelegate {
public:
    AppDelegate();

    std::shared_ptr<sys::NSWindow> window;

    void applicationDidFinishLaunching(sys::NSApplication& application) override;
    // Files and links are only written out (">> [...]"); nothing is opened.
    void application(sys::NSApplication& application, const std::vector<sys::URL>& urls) override;
    bool windowShouldClose(sys::NSWindow&) override { return true; }
    bool applicationShouldTerminateAfterLastWindowClosed(sys::NSApplication&) override { return true; }
    void applicationWillTerminate(sys::NSApplication& application) override;

    void setupApp();
    void setupEditMenu();

private:
    void makeMainWindow();
    void sendToFirstResponder(const std::string& action);
};

}  // namespace lumeno
