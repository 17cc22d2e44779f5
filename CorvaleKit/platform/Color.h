#pragma once

#include <memory>
#include <optional>

#include "System/AppKit/NSColor.h"

namespace corvale {

// A colour as the kit hands it to views: a value wrapping an interface colour, which may be
// dynamic (a light/dark pair), resolved only when something draws it. The view framework
// draws it through resolved(); until then it is passed around and compared like any value.
// Copies share the immutable colour underneath, so any thread may hold one.
class Color {
public:
    // Clear.
    Color();
    // The interface colour as a view colour; a null colour is clear.
    explicit Color(std::shared_ptr<sys::NSColor> nsColor);
    // Components in the sRGB space, as given.
    static Color sRGB(double red, double green, double blue, double opacity = 1);
    static Color clear();
    static Color white();
    static Color black();

    // The interface colour it wraps (NSColor(color)).
    const std::shared_ptr<sys::NSColor>& nsColor() const { return color_; }

    struct Components {
        double red = 0, green = 0, blue = 0, opacity = 0;
        bool operator==(const Components&) const = default;
    };
    // What drawing it now shows, in sRGB: a pair picks its side at this call. nullopt when
    // the colour has no sRGB form.
    std::optional<Components> resolved() const;

    // The same interface colour (not merely the same components).
    bool operator==(const Color& other) const { return color_ == other.color_; }

private:
    std::shared_ptr<sys::NSColor> color_;
};

}  // namespace corvale
