#pragma once

#include <memory>
#include <string>
#include <vector>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSMenu.h"
#include "System/AppKit/NSMenuItem.h"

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

}  // namespace corvale::test
