#pragma once

#include <memory>
#include <string>
#include <vector>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSMenu.h"
#include "System/AppKit/NSMenuItem.h"
#include "System/AppKit/NSTextField.h"
#include "System/AppKit/NSWindow.h"

namespace corvale::test {

// An application delegate with an Edit menu built the way the application builds its own:
// four actions of the delegate that send the standard ones on to the first responder, and
// undo, redo and delete sent to the first responder directly. It records what it handled.
struct EditMenuDelegate : sys::NSObject, sys::NSApplicationDelegate {
    std::vector<std::string> handled;

    EditMenuDelegate() {
        const std::pair<const char*, const char*> forwarded[] = {
            {"editSelectAll", "selectAll:"}, {"editTextCut", "cut:"}, {"editTextCopy", "copy:"}, {"editTextPaste", "paste:"}};
        for (auto [own, standard] : forwarded) {
            addAction(own, [this, own = std::string(own), standard = std::string(standard)](sys::NSObject*) {
                handled.push_back(own);
                sys::NSApplication::shared().sendAction(standard, nullptr, this);
            });
        }
    }

    static std::shared_ptr<sys::NSMenu> makeMainMenu() {
        auto menu = std::make_shared<sys::NSMenu>("");
        auto edit = std::make_shared<sys::NSMenu>("Edit");
        menu->addItem("Edit", "", "")->setSubmenu(edit);
        edit->addItem("Select All", "editSelectAll", "a");
        edit->addItem("Cut", "editTextCut", "x");
        edit->addItem("Copy", "editTextCopy", "c");
        edit->addItem("Paste", "editTextPaste", "v");
        edit->addItem("Undo", "undo:", "z");
        edit->addItem("Redo", "redo:", "Z");
        edit->addItem("Delete", "delete:", "\b");
        return menu;
    }
};

// A shown window with the Edit menu and a focused text field 150 points up in its 400 by 200
// content, for the key tests.
struct EditWindow {
    std::shared_ptr<EditMenuDelegate> delegate = std::make_shared<EditMenuDelegate>();
    std::shared_ptr<sys::NSWindow> window;
    std::shared_ptr<sys::NSTextField> field = std::make_shared<sys::NSTextField>(sys::NSRect{{20, 150}, {200, 24}});

    EditWindow() {
        auto& app = sys::NSApplication::shared();
        app.setDelegate(delegate);
        app.setMainMenu(EditMenuDelegate::makeMainMenu());
        window = sys::NSWindow::make(sys::NSRect{{0, 0}, {400, 200}},
                                     sys::NSWindowStyleMask::titled | sys::NSWindowStyleMask::closable |
                                         sys::NSWindowStyleMask::resizable);
        window->contentView()->addSubview(field);
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(field.get());
    }
};

}  // namespace corvale::test
