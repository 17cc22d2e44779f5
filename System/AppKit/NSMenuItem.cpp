/*
 * Holds one menu item's state, tells its owning menu about each change, turns the platform-style
 * key equivalent into desktop shortcut text, and sends the item's action through the application.
 * Every setter stores the value and then calls changed, so the menu tree's observer sees the new
 * state. portableShortcut reads the first character of the key equivalent and names it as a listed
 * key, a function key or an upper-cased letter. It then prefixes the modifiers in a fixed order:
 * Ctrl, Meta, Alt, Shift.
 */
#include "System/AppKit/NSMenuItem.h"

#include <cctype>

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSMenu.h"

namespace sys {

namespace {

// The platform's private-use characters of function keys, and the desktop's key names.
struct NamedKey {
    char32_t character;
    const char* name;
};
// Searched linearly by portableShortcut; each character appears once, so entry order does not
// matter.
constexpr NamedKey namedKeys[] = {
    {0x08, "Backspace"}, {0x7F, "Backspace"}, {0x09, "Tab"},      {0x0D, "Return"},
    {0x03, "Enter"},     {0x1B, "Esc"},       {0x20, "Space"},    {0xF700, "Up"},
    {0xF701, "Down"},    {0xF702, "Left"},    {0xF703, "Right"},  {0xF728, "Del"},
    {0xF729, "Home"},    {0xF72B, "End"},     {0xF72C, "PgUp"},   {0xF72D, "PgDown"},
};

// The first character of a UTF-8 text.
char32_t firstCharacter(const std::string& text) {
    // Callers must pass non-empty text. Only one- to three-byte sequences are decoded: "é" (0xC3
    // 0xA9) gives (0x03 << 6) | 0x29 = 0xE9.
    unsigned char c = static_cast<unsigned char>(text[0]);
    // A single byte is returned as its value even when it is not ASCII.
    if (c < 0x80 || text.size() < 2) return c;
    if ((c >> 5) == 0x6) return ((c & 0x1F) << 6) | (text[1] & 0x3F);
    // Three bytes reach the private-use function-key characters, which all lie above 0xF700.
    if ((c >> 4) == 0xE && text.size() >= 3) return ((c & 0x0F) << 12) | ((text[1] & 0x3F) << 6) | (text[2] & 0x3F);
    return 0xFFFD;
}

}  // namespace

NSMenuItem::NSMenuItem(std::string title, std::string action, std::string keyEquivalent)
    : title_(std::move(title)), action_(std::move(action)), keyEquivalent_(std::move(keyEquivalent)) {}

// Disabled as well as marked, so performAction on a separator always returns false.
std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem() {
    auto item = std::make_shared<NSMenuItem>();
    item->separator_ = true;
    item->enabled_ = false;
    return item;
}

// An item in no menu notifies no one.
void NSMenuItem::changed() {
    if (menu_) menu_->noteChanged();
}

void NSMenuItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void NSMenuItem::setAction(std::string action) {
    action_ = std::move(action);
    changed();
}

void NSMenuItem::setKeyEquivalent(std::string key) {
    keyEquivalent_ = std::move(key);
    changed();
}

void NSMenuItem::setKeyEquivalentModifierMask(std::uint64_t mask) {
    modifierMask_ = mask;
    changed();
}

// The old submenu is detached first. The new one gets this item's menu as its supermenu, which is
// null until the item is added; adopt fills it in then.
void NSMenuItem::setSubmenu(std::shared_ptr<NSMenu> submenu) {
    if (submenu_) submenu_->supermenu_ = nullptr;
    submenu_ = std::move(submenu);
    if (submenu_) submenu_->supermenu_ = menu_;
    changed();
}

void NSMenuItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

// Worked cases: "z" with Command|Shift and "Z" with Command alone both give "Ctrl+Shift+Z"; 0xF705
// gives "F2"; a non-ASCII key keeps its original UTF-8 text as the name.
std::string NSMenuItem::portableShortcut() const {
    if (keyEquivalent_.empty()) return "";
    char32_t key = firstCharacter(keyEquivalent_);
    std::string name;
    bool shift = (modifierMask_ & NSEvent::ModifierFlags::shift) != 0;
    for (const auto& named : namedKeys) {
        if (named.character == key) name = named.name;
    }
    // The function-key range maps in order: 0xF704 is F1, 0xF726 is F35.
    if (name.empty() && key >= 0xF704 && key <= 0xF726) name = "F" + std::to_string(key - 0xF704 + 1);
    if (name.empty()) {
        // An upper-case ASCII equivalent implies Shift even when the mask lacks it, and the name
        // is always shown upper-cased.
        if (key < 0x80 && std::isupper(static_cast<int>(key))) shift = true;
        name = key < 0x80 ? std::string(1, static_cast<char>(std::toupper(static_cast<int>(key)))) : keyEquivalent_;
    }
    std::string text;
    // The platform's Command becomes Ctrl and its Control becomes Meta, matching the header's
    // mapping.
    if (modifierMask_ & NSEvent::ModifierFlags::command) text += "Ctrl+";
    if (modifierMask_ & NSEvent::ModifierFlags::control) text += "Meta+";
    if (modifierMask_ & NSEvent::ModifierFlags::option) text += "Alt+";
    if (shift) text += "Shift+";
    return text + name;
}

bool NSMenuItem::performAction() {
    if (!enabled_ || action_.empty()) return false;
    // target() locks a weak pointer, so a destroyed target passes null, the same as having no
    // target.
    return NSApplication::shared().sendAction(action_, target().get(), this);
}

}  // namespace sys
