/*
 * Converts a kit colour to a view colour, with a null interface colour drawn as clear.
 */
#include "CorvaleKit/interface/ViewColor.h"

namespace corvale {

sys::Color viewColor(const Color& color) {
    if (!color.nsColor()) return sys::Color::clear();
    return sys::Color(color.nsColor());
}

}  // namespace corvale
