#pragma once

#include <cstddef>

#include "System/Graphics/Geometry.h"
#include "System/UI/EdgeInsets.h"

namespace sys {

// How the lists below a view lay out and draw their rows (listStyle()). Plain, the default:
// rows from edge to edge with separators between them. Inset: rows inside the list's margins;
// with alternating backgrounds every other row lies on the desktop's alternate row colour
// (rounded, as inset rows are) and the stripes stand in for the separators.
struct ListStyle {
    enum class Kind { plain, inset };

    Kind kind = Kind::plain;
    bool alternatesRowBackgrounds = false;

    static constexpr ListStyle plain() { return {}; }
    static constexpr ListStyle inset(bool alternatesRowBackgrounds = false) {
        return {Kind::inset, alternatesRowBackgrounds};
    }

    // The desktop's row height: no row is lower, whatever its content.
    static constexpr CGFloat minimumRowHeight = 24;

    // Where the rows lie inside the list.
    constexpr EdgeInsets listInsets() const { return kind == Kind::inset ? EdgeInsets{8, 10, 8, 10} : EdgeInsets{}; }
    // Where a row's content lies inside its row.
    constexpr EdgeInsets rowInsets() const { return {4, 8, 4, 8}; }
    constexpr bool showsSeparators() const { return !alternatesRowBackgrounds; }
    constexpr CGFloat rowCornerRadius() const { return kind == Kind::inset ? 5 : 0; }
    // Row 0 lies on the list's own background, row 1 on the alternate colour, and so on.
    constexpr bool hasAlternateBackground(std::size_t row) const { return alternatesRowBackgrounds && row % 2 == 1; }

    bool operator==(const ListStyle&) const = default;
};

}  // namespace sys
