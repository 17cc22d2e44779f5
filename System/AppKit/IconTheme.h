#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sys {

// Finds icons the way the desktop does (freedesktop icon-theme rules): in a theme, the
// themes it inherits, then "hicolor", then the pixmaps folder, under ~/.icons and the
// "icons" folder of every XDG data folder.
class IconTheme {
public:
    // The file of the icon called `name` nearest to `size` pixels (a larger one on a tie),
    // looked up first in `theme` when given. Only PNG files count: the image layer reads no
    // SVG. An absolute path is the icon file itself. nullopt when nothing fits, and for names
    // that hold a "/" without being absolute.
    static std::optional<std::string> lookup(std::string_view name, const std::optional<std::string>& theme,
                                             int size = 256);
};

}  // namespace sys
