#pragma once

#include <cstdint>
#include <string>

namespace sys {

// A key event as the platform describes it: its virtual key code (the platform's codes, kept
// so that code written for them reads the same), the characters typed, and the modifier
// flags with the platform's bit values. The desktop backend translates its own events into
// this form; the platform's Command key is the Ctrl key here.
struct NSEvent {
    enum class EventType { keyDown = 10, keyUp = 11, flagsChanged = 12 };

    struct ModifierFlags {
        static constexpr std::uint64_t capsLock = 1ull << 16;
        static constexpr std::uint64_t shift = 1ull << 17;
        static constexpr std::uint64_t control = 1ull << 18;
        static constexpr std::uint64_t option = 1ull << 19;
        static constexpr std::uint64_t command = 1ull << 20;
        static constexpr std::uint64_t numericPad = 1ull << 21;
        static constexpr std::uint64_t help = 1ull << 22;
        static constexpr std::uint64_t function = 1ull << 23;
        static constexpr std::uint64_t deviceIndependentFlagsMask = 0xffff0000ull;
    };

    // Virtual key codes of the platform's keyboard layout (the position of the key on an
    // ANSI keyboard, whatever the layout prints on it).
    struct KeyCode {
        static constexpr std::uint16_t a = 0x00, s = 0x01, d = 0x02, f = 0x03, h = 0x04, g = 0x05,
                                       z = 0x06, x = 0x07, c = 0x08, v = 0x09, b = 0x0B, q = 0x0C,
                                       w = 0x0D, e = 0x0E, r = 0x0F, y = 0x10, t = 0x11, o = 0x1F,
                                       u = 0x20, i = 0x22, p = 0x23, l = 0x25, j = 0x26, k = 0x28,
                                       n = 0x2D, m = 0x2E;
        static constexpr std::uint16_t returnKey = 0x24, tab = 0x30, space = 0x31, deleteKey = 0x33,
                                       escape = 0x35, forwardDelete = 0x75, home = 0x73, end = 0x77,
                                       pageUp = 0x74, pageDown = 0x79, leftArrow = 0x7B,
                                       rightArrow = 0x7C, downArrow = 0x7D, upArrow = 0x7E;
        // The key code of a letter or digit ('a'..'z', 'A'..'Z', '0'..'9'); 0xFFFF for others.
        static std::uint16_t forCharacter(char character);
    };

    EventType type = EventType::keyDown;
    std::uint16_t keyCode = 0;
    std::string characters;
    std::string charactersIgnoringModifiers;
    std::uint64_t modifierFlags = 0;
    bool isARepeat = false;
};

}  // namespace sys
