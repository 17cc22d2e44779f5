#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/NSAppearance.h"
#include "System/AppKit/NSColorSpace.h"
#include "System/Graphics/CGColor.h"
#include "System/Graphics/Geometry.h"

namespace sys {

// A colour of the interface. Either fixed components in a colour space, or dynamic: a
// provider (or, for the named system colours, a light and a dark value) asked again each
// time the colour is used, with the current drawing appearance (NSAppearance). Immutable;
// held by shared_ptr and safe to share between threads.
class NSColor : public std::enable_shared_from_this<NSColor> {
public:
    enum class Type { componentBased, pattern, catalog };
    using Provider = std::function<std::shared_ptr<NSColor>(const NSAppearance&)>;

    // Components in 0...1 (kept as given; only an extended space draws values outside).
    static std::shared_ptr<NSColor> colorWithSRGBRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    // The platform's NSColor(red:green:blue:alpha:), an sRGB colour.
    static std::shared_ptr<NSColor> colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static std::shared_ptr<NSColor> colorWithDisplayP3Red(CGFloat red, CGFloat green, CGFloat blue,
                                                          CGFloat alpha);
    // Gray gamma 2.2.
    static std::shared_ptr<NSColor> colorWithWhite(CGFloat white, CGFloat alpha);
    // Null unless `components` holds the space's components and alpha.
    static std::shared_ptr<NSColor> colorWithColorSpace(const NSColorSpace& space,
                                                        const std::vector<CGFloat>& components);
    static std::shared_ptr<NSColor> colorWithCGColor(const CGColor& color);
    // A dynamic colour: `provider` is asked at every use (a null answer draws clear).
    static std::shared_ptr<NSColor> colorWithName(std::optional<std::string> name, Provider provider);

    // Fixed colours: black, white, gray (0.5), clear in gray; red, green, blue in sRGB.
    static std::shared_ptr<NSColor> black();
    static std::shared_ptr<NSColor> white();
    static std::shared_ptr<NSColor> gray();
    static std::shared_ptr<NSColor> clear();
    static std::shared_ptr<NSColor> red();
    static std::shared_ptr<NSColor> green();
    static std::shared_ptr<NSColor> blue();

    // Named system colours, one light and one dark value each, chosen by the appearance.
    static std::shared_ptr<NSColor> systemBlue();
    static std::shared_ptr<NSColor> systemGray();
    static std::shared_ptr<NSColor> controlAccentColor();
    static std::shared_ptr<NSColor> controlBackgroundColor();
    static std::shared_ptr<NSColor> windowBackgroundColor();
    static std::shared_ptr<NSColor> labelColor();
    static std::shared_ptr<NSColor> secondaryLabelColor();
    // The thin lines between rows and sections.
    static std::shared_ptr<NSColor> separatorColor();
    // The backgrounds of alternating rows, the first row's first.
    static const std::vector<std::shared_ptr<NSColor>>& alternatingContentBackgroundColors();

    Type type() const;
    // The name of a named or dynamic colour.
    const std::optional<std::string>& colorNameComponent() const { return name_; }
    // The space of a component colour; nullopt for a dynamic one, which has none until it is
    // resolved (usingColorSpace).
    std::optional<NSColorSpace> colorSpace() const;

    // The colour as drawn now, in its own space. False, leaving the outputs alone, when that
    // space is not an RGB one (a gray colour: convert it with usingColorSpace first).
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    // Gray colours only, as getRed for RGB.
    bool getWhite(CGFloat* white, CGFloat* alpha) const;
    CGFloat alphaComponent() const;

    // The same colour at another alpha; a dynamic colour stays dynamic.
    std::shared_ptr<NSColor> withAlphaComponent(CGFloat alpha) const;
    // The colour as drawn now, converted to `space` (a dynamic colour is resolved first).
    std::shared_ptr<NSColor> usingColorSpace(const NSColorSpace& space) const;
    // `fraction` (clamped to 0...1) of the way from this colour to `other`, component by
    // component in sRGB, alpha included.
    std::shared_ptr<NSColor> blended(CGFloat fraction, const NSColor& other) const;
    // What drawing code takes, resolved for the current drawing appearance.
    CGColor cgColor() const;

    struct Token {};
    NSColor(Token, CGColor fixed);
    NSColor(Token, std::optional<std::string> name, Provider provider, bool catalog);

private:
    // The component colour this one is at the moment; itself when it is one.
    std::shared_ptr<const NSColor> resolved() const;

    std::optional<CGColor> fixed_;
    std::optional<std::string> name_;
    Provider provider_;
    bool catalog_ = false;
};

}  // namespace sys
