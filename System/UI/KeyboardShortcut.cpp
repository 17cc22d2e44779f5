/*
 * Decides whether a key press is a given shortcut by comparing only shift, control, option and
 * command, so any other modifier bits in the event are ignored. The default and cancel actions
 * accept no modifier at all; a character shortcut needs exactly its own modifiers.
 */
#include "System/UI/KeyboardShortcut.h"

#include <cctype>

namespace sys {

bool KeyboardShortcut::matches(const NSEvent& event) const {
    using Flags = NSEvent::ModifierFlags;
    constexpr std::uint64_t relevant = Flags::shift | Flags::control | Flags::option | Flags::command;
    const std::uint64_t pressed = event.modifierFlags & relevant;
    switch (kind) {
    case Kind::defaultAction:
        // Return, or Enter on the keypad, with no modifier.
        return pressed == 0 && (event.keyCode == NSEvent::KeyCode::returnKey || event.characters == "\r" ||
                                event.characters == "\x03");
    case Kind::cancelAction:
        return pressed == 0 && (event.keyCode == NSEvent::KeyCode::escape || event.characters == "\x1b");
    case Kind::key: {
        if ((modifiers & relevant) != pressed) return false;
        // charactersIgnoringModifiers is preferred, so a key held with shift or option is compared
        // as its plain character.
        const auto& typed = event.charactersIgnoringModifiers.empty() ? event.characters : event.charactersIgnoringModifiers;
        // Only a single typed byte and an ASCII key are compared, and the comparison ignores case,
        // so the shortcut 'S' matches a typed 's'.
        if (typed.size() != 1 || key > 0x7F) return false;
        return std::tolower(static_cast<unsigned char>(typed[0])) == std::tolower(static_cast<int>(key));
    }
    }
    return false;
}

}  // namespace sys
