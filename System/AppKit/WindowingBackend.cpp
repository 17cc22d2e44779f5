#include "System/AppKit/WindowingBackend.h"

#include <cmath>

namespace sys {

CGFloat WindowingBackend::lineHeight(const std::string&, CGFloat pointSize) {
    // Ascent, descent and leading of a typical interface font: about 1.2 em, whole points.
    return std::ceil(pointSize * 1.2);
}

bool WindowingBackend::claimSingleInstance(const std::string&, const std::vector<std::string>&,
                                           std::function<void(std::vector<std::string>)>) {
    return true;
}

}  // namespace sys
