#pragma once

#include <cstdint>

#include "System/AppKit/NSEvent.h"

namespace sys {

// A key that presses a button: Return for the default action, Escape for the cancel action,
// or a character with modifier keys (the platform's flags: command is Ctrl here).
struct KeyboardShortcut {
    enum class Kind { defaultAction, cancelAction, key };

    Kind kind = Kind::key;
    char32_t key = 0;
    std::uint64_t modifiers = NSEvent::ModifierFlags::command;

    static KeyboardShortcut defaultAction() { return {Kind::defaultAction, U'\r', 0}; }
    static KeyboardShortcut cancelAction() { return {Kind::cancelAction, 0x1B, 0}; }
    static KeyboardShortcut character(char32_t key, std::uint64_t modifiers = NSEvent::ModifierFlags::command) {
        return {Kind::key, key, modifiers};
    }

    // Whether a key press is this shortcut.
    bool matches(const NSEvent& event) const;

    bool operator==(const KeyboardShortcut&) const = default;
};

}  // namespace sys
