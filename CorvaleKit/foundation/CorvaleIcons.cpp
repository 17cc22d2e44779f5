/*
 * Keeps two 12-point icons in function-local statics that start empty. An icon's symbol is built
 * on its first read unless a setter has filled the slot earlier; a setter also replaces an icon
 * that was already built.
 */
#include "CorvaleKit/foundation/CorvaleIcons.h"

#include <optional>

namespace corvale {

namespace {

sys::View symbolIcon(const std::string& name) {
    // Only the height is fixed at 12; the width is left open, so the aspect fit sets it.
    return sys::Image::systemName(name).resizable().aspectRatio(sys::ContentMode::fit).frame(std::nullopt, 12);
}

std::optional<sys::View>& info() {
    static std::optional<sys::View> icon;
    return icon;
}

std::optional<sys::View>& error() {
    static std::optional<sys::View> icon;
    return icon;
}

}  // namespace

sys::View CorvaleIcons::info12() {
    if (!info()) info() = symbolIcon("info.circle");
    return *info();
}

void CorvaleIcons::setInfo12(sys::View icon) { info() = std::move(icon); }

sys::View CorvaleIcons::error12() {
    if (!error()) error() = symbolIcon("exclamationmark.triangle.fill");
    return *error();
}

void CorvaleIcons::setError12(sys::View icon) { error() = std::move(icon); }

}  // namespace corvale
