#pragma once

#include <functional>
#include <optional>
#include <string>

namespace sys {

// What the desktop says about its look: light or dark, and its icon theme.
class AppearanceSource {
public:
    virtual ~AppearanceSource() = default;

    // true dark, false light, nullopt when the desktop does not say (the platform's default
    // look, light, applies).
    virtual std::optional<bool> prefersDarkAppearance() = 0;
    // The icon theme applications' icons are looked up in first; nullopt when unknown.
    virtual std::optional<std::string> iconThemeName() { return std::nullopt; }
    // `onChange` is called, on any thread, after the desktop's choice may have changed; a
    // source that cannot tell never calls it. A later call replaces the handler.
    virtual void observeChanges(std::function<void()> onChange) { (void)onChange; }
};

}  // namespace sys
