#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "System/AppKit/NSEvent.h"
#include "System/AppKit/NSObject.h"

namespace sys {

class NSMenu;

// One entry of a menu: a title, an action sent to a target (or, with no target, along the
// responder chain from the key window's first responder), a key equivalent, a submenu.
//
// Key equivalents follow the platform: the modifier mask defaults to Command, an upper-case
// equivalent adds Shift. On this desktop Command is the Ctrl key and the platform's Control
// is the Meta key; the backspace equivalent (character 8, or 127) is the Backspace key.
class NSMenuItem : public NSObject {
public:
    NSMenuItem(std::string title = "", std::string action = "", std::string keyEquivalent = "");

    static std::shared_ptr<NSMenuItem> separatorItem();
    bool isSeparatorItem() const { return separator_; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& action() const { return action_; }
    void setAction(std::string action);
    // Null sends the action along the responder chain.
    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSObject>& target) { target_ = target; }

    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key);
    std::uint64_t keyEquivalentModifierMask() const { return modifierMask_; }
    void setKeyEquivalentModifierMask(std::uint64_t mask);
    // The key equivalent in the desktop's portable shortcut text ("Ctrl+Shift+Z",
    // "Ctrl+Backspace"); empty when there is none.
    std::string portableShortcut() const;

    const std::shared_ptr<NSMenu>& submenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<NSMenu> submenu);
    NSMenu* menu() const { return menu_; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }

    // What choosing the item does: sends its action; false when no one handled it.
    bool performAction();

private:
    friend class NSMenu;
    void changed();

    std::string title_, action_, keyEquivalent_;
    std::uint64_t modifierMask_ = NSEvent::ModifierFlags::command;
    std::weak_ptr<NSObject> target_;
    std::shared_ptr<NSMenu> submenu_;
    NSMenu* menu_ = nullptr;
    bool enabled_ = true;
    bool separator_ = false;
    long tag_ = 0;
};

}  // namespace sys
