/*
 * Maps letters of either case and digits to the platform's virtual key codes; any other character
 * gives 0xFFFF.
 */
#include "System/AppKit/NSEvent.h"

#include <cctype>

namespace sys {

std::uint16_t NSEvent::KeyCode::forCharacter(char character) {
    static constexpr std::uint16_t letters[26] = {a, b, c, d, e, f, g, h, i, j, k, l, m,
                                                  n, o, p, q, r, s, t, u, v, w, x, y, z};
    // Indexed by the digit's value: '7' takes entry 7.
    static constexpr std::uint16_t digits[10] = {0x1D, 0x12, 0x13, 0x14, 0x15, 0x17, 0x16, 0x1A, 0x1C, 0x19};
    unsigned char u8 = static_cast<unsigned char>(character);
    if (std::isalpha(u8)) return letters[std::tolower(u8) - 'a'];
    if (std::isdigit(u8)) return digits[u8 - '0'];
    return 0xFFFF;
}

}  // namespace sys
