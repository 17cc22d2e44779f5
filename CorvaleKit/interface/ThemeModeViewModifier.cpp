/*
 * Maps the stored theme index to a colour scheme; index 0 leaves the content's scheme as it
 * inherits it.
 */
#include "CorvaleKit/interface/ThemeModeViewModifier.h"

namespace corvale {

sys::View ThemeModeViewModifier::body(sys::View content) const {
    switch (themeIndex.get()) {
    case 0: return content;
    case 1: return content.preferredColorScheme(sys::ColorScheme::light);
    default: return content.preferredColorScheme(sys::ColorScheme::dark);
    }
}

}  // namespace corvale
