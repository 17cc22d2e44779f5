// One empty window through the application and window classes on the desktop integration.
#include <memory>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/Qt/DesktopIntegration.h"

int main(int argc, char** argv) {
    // Installed before the window is made, so the window and application calls that follow go
    // through the desktop integration; it receives the program's arguments.
    sys::PlatformIntegration::install(std::make_shared<sys::DesktopIntegration>(argc, argv));
    auto window = sys::NSWindow::make(sys::NSRect{{0, 0}, {400, 300}},
                                      sys::NSWindowStyleMask::titled | sys::NSWindowStyleMask::closable |
                                          sys::NSWindowStyleMask::resizable);
    window->setTitle("Empty");
    window->center();
    window->makeKeyAndOrderFront();
    // Only now does the application run, after the window is sized, titled, centred and put in
    // front.
    sys::NSApplication::shared().run();
    return 0;
}
