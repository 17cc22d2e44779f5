/*
 * Implements the application delegate. At launch setupApp registers the launch with the kit,
 * installs an empty main menu, adds the Edit menu, runs the updater's launch check and opens the
 * main window, in that order. The constructor binds the four Edit selectors to closures that pass
 * the standard AppKit action on to the first responder. URLs the system opens are only printed,
 * and termination prints a marker line.
 */
#include "Lumeno/AppDelegate.h"

#include <cstdio>
#include <string>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/foundation/MyAppsId.h"
#include "Lumeno/ContentView.h"
#include "Lumeno/KSparkleViewModel.h"
#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSButton.h"
#include "System/AppKit/NSMenu.h"
#include "System/AppKit/NSMenuItem.h"
#include "System/AppKit/NSToolbar.h"
#include "System/UI/NSHostingView.h"
#include "System/UI/View.h"

namespace lumeno {

using corvale::KText;

// Each pair maps a menu selector to the action it is resent as; for example "editTextCopy" is
// resent as "copy:".
AppDelegate::AppDelegate() {
    for (const auto& [selector, action] : {std::pair{"editSelectAll", "selectAll:"}, std::pair{"editTextCut", "cut:"},
                                          std::pair{"editTextCopy", "copy:"}, std::pair{"editTextPaste", "paste:"}}) {
        // The action is copied into a std::string, so the closure owns its text rather than
        // pointing into the loop's pairs.
        addAction(selector, [this, action = std::string(action)](sys::NSObject*) { sendToFirstResponder(action); });
    }
}

void AppDelegate::sendToFirstResponder(const std::string& action) {
    // Whether anyone handled it is not looked at, as with any menu action.
    sys::NSApplication::shared().sendAction(action, nullptr, this);
}

void AppDelegate::applicationDidFinishLaunching(sys::NSApplication&) { setupApp(); }

void AppDelegate::application(sys::NSApplication&, const std::vector<sys::URL>& urls) {
    std::string list = "[";
    for (std::size_t i = 0; i < urls.size(); ++i) {
        if (i) list += ", ";
        list += urls[i].absoluteString();
    }
    list += "]";
    std::printf(">> %s\n", list.c_str());
    // Flushed so that the line appears at once even when standard output goes to a pipe and is
    // buffered.
    std::fflush(stdout);
}

void AppDelegate::applicationWillTerminate(sys::NSApplication&) {
    std::puts("-- applicationWillTerminate");
    std::fflush(stdout);
}

// setupEditMenu adds to the menu that mainMenu() returns, so the empty main menu has to be
// installed first; the window is made last.
void AppDelegate::setupApp() {
    corvale::CorvaleApp::landedCorvale(corvale::MyAppsId::lumeno, corvale::ReleaseChannel::appstore);
    sys::NSApplication::shared().setMainMenu(std::make_shared<sys::NSMenu>(""));
    setupEditMenu();
    KSparkleViewModel::shared().checkForUpdatesAtLaunch();
    makeMainWindow();
}

void AppDelegate::setupEditMenu() {
    auto mainMenu = sys::NSApplication::shared().mainMenu();
    // The top-level Edit item has no action and no key; it only carries the submenu.
    auto editItem = std::make_shared<sys::NSMenuItem>(KText::sysEdit(), "", "");
    mainMenu->addItem(editItem);
    auto editMenu = std::make_shared<sys::NSMenu>(KText::sysEdit());
    editItem->setSubmenu(editMenu);
    // No target: each action goes along the responder chain (the delegate's four come here).
    const std::pair<const std::string&, std::pair<const char*, const char*>> items[] = {
        {KText::sysSelectAll(), {"editSelectAll", "a"}}, {KText::sysCut(), {"editTextCut", "x"}},
        {KText::sysCopy(), {"editTextCopy", "c"}},       {KText::sysPaste(), {"editTextPaste", "v"}},
        {KText::sysUndo(), {"undo:", "z"}},              {KText::sysRedo(), {"redo:", "Z"}},
        {KText::sysDelete(), {"delete:", "\b"}},
    };
    // Items go in the array's order, so Select All comes first and Delete last.
    for (const auto& [title, item] : items) editMenu->addItem(std::make_shared<sys::NSMenuItem>(title, item.first, item.second));
}

void AppDelegate::makeMainWindow() {
    using namespace sys;
    // An 800 by 800 frame at the origin, centred right after; fullSizeContentView lets the content
    // extend under the title bar.
    window = NSWindow::make(NSRect{{0, 0}, {800, 800}},
                            NSWindowStyleMask::titled | NSWindowStyleMask::closable | NSWindowStyleMask::miniaturizable |
                                NSWindowStyleMask::resizable | NSWindowStyleMask::fullSizeContentView,
                            NSBackingStoreType::buffered, false);
    window->center();
    window->setReleasedWhenClosed(true);
    // The content has a fixed size, so zoom is turned off; the check covers a window that has no
    // zoom button.
    if (auto* zoom = window->standardWindowButton(NSWindowButton::zoomButton)) zoom->setEnabled(false);
    window->setTitlebarAppearsTransparent(false);
    window->setTitlebarSeparatorStyle(NSTitlebarSeparatorStyle::shadow);
    window->setTitle(corvale::CorvaleApp::appDisplayName());
    window->setTitleVisibility(NSWindowTitleVisibility::visible);
    // The window's frame is saved and restored under this name, so renaming it loses the saved
    // position.
    window->setFrameAutosaveName("Main Window3");
    // The guide is laid out for exactly 900 by 800 points; the window follows it.
    View root = View(ContentView())
                    .frame(FrameBounds().minWidth(900).maxWidth(900).minHeight(800).maxHeight(800));
    window->setContentView(std::make_shared<NSHostingView>(root));
    window->makeKeyAndOrderFront();
    window->setToolbar(std::make_shared<NSToolbar>());
    window->setToolbarStyle(NSWindowToolbarStyle::unified);
    // shared_from_this needs this delegate to be held by a shared_ptr already when the window is
    // made.
    window->setDelegate(std::static_pointer_cast<AppDelegate>(shared_from_this()));
}

}  // namespace lumeno
