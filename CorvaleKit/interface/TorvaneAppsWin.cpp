/*
 * Builds and shows the promotion window: make creates the window through the private constructor,
 * hands it to windowMade, sets its title bar, toolbar and hosted panel, and returns it. The window
 * is its own delegate and prints a line when it will close and another when destroyed.
 * openMoreOfMyAppsWin is the entry point and brings the new window to the front.
 */
#include "CorvaleKit/interface/TorvaneAppsWin.h"

#include <cstdio>

#include "CorvaleKit/interface/TorvaneAppsView.h"
#include "System/AppKit/NSToolbar.h"
#include "System/UI/NSHostingView.h"

namespace corvale {

namespace {

// Titled, closable, minimisable and resizable, with a unified title bar and toolbar and content
// reaching under the title bar.
constexpr std::uint64_t windowStyle = sys::NSWindowStyleMask::titled | sys::NSWindowStyleMask::closable |
                                      sys::NSWindowStyleMask::miniaturizable | sys::NSWindowStyleMask::resizable |
                                      sys::NSWindowStyleMask::unifiedTitleAndToolbar |
                                      sys::NSWindowStyleMask::fullSizeContentView;

}  // namespace

TorvaneAppsWin::TorvaneAppsWin() : sys::NSWindow(sys::NSRect{{0, 0}, {1024, 720}}, windowStyle) {}

std::shared_ptr<TorvaneAppsWin> TorvaneAppsWin::make(const std::vector<MyAppsId>& apps) {
    // The constructor is private, so make_shared cannot reach it; the pointer is built from new
    // instead.
    std::shared_ptr<TorvaneAppsWin> window(new TorvaneAppsWin());
    // windowMade receives the window right after construction, before any of the setup below.
    windowMade(window);
    window->setTitle("Torvane Apps");
    window->setTitleVisibility(sys::NSWindowTitleVisibility::visible);
    window->setTitlebarAppearsTransparent(false);
    window->setTitlebarSeparatorStyle(sys::NSTitlebarSeparatorStyle::none);
    window->center();
    window->setReleasedWhenClosed(false);
    // The window passes itself as its own delegate, so the close callbacks below come to this
    // object.
    window->setDelegate(window);
    window->setToolbar(std::make_shared<sys::NSToolbar>());
    window->setToolbarStyle(sys::NSWindowToolbarStyle::unifiedCompact);
    // An empty date and no callback: singleWin ignores the date and starts expanded, and Download
    // only opens the store page.
    TorvaneAppsView panel(apps, "", TorvaneAppsViewDisplayPlace::singleWin, nullptr);
    window->setContentView(std::make_shared<sys::NSHostingView>(
        sys::View(TorvaneAppsViewInWindow{std::move(panel)}).edgesIgnoringSafeArea(sys::Edge::Set::all())));
    return window;
}

TorvaneAppsWin::~TorvaneAppsWin() {
    std::printf("-- TorvaneAppsWin deinit\n");
    std::fflush(stdout);
}

void TorvaneAppsWin::windowWillClose(sys::NSWindow&) {
    std::printf("windowWillClose\n");
    std::fflush(stdout);
}

void CorvaleAppViews::openMoreOfMyAppsWin(const std::vector<MyAppsId>& apps) {
    auto window = TorvaneAppsWin::make(apps);
    window->makeKeyAndOrderFront();
}

}  // namespace corvale
