/*
 * Builds colours of two kinds: fixed ones that wrap a CGColor, and dynamic ones that hold a
 * provider, asked with the current drawing appearance whenever resolved() runs. Every reader of
 * components, alpha or CGColor resolves first, so a dynamic colour is read afresh at each use.
 * Derived colours, whether converted, blended or given a new alpha, are built from resolved
 * values, except that withAlphaComponent keeps a dynamic colour dynamic. The fixed and system
 * colours are made on first use and then returned as the same shared objects.
 */
#include "System/AppKit/NSColor.h"

#include <algorithm>

namespace sys {

namespace {

// A null from CGColor::create, whatever the cause, gives a null colour.
std::shared_ptr<NSColor> fixedColor(const NSColorSpace& space, std::vector<CGFloat> components) {
    auto color = CGColor::create(space.cgColorSpace(), std::move(components));
    if (!color) return nullptr;
    return std::make_shared<NSColor>(NSColor::Token{}, *color);
}

// The named system colours: a light and a dark value each, in sRGB, as the platform's
// desktop shows them. The order is the accessors' below.
struct SystemColor {
    const char* name;
    std::uint32_t light;
    CGFloat lightAlpha;
    std::uint32_t dark;
    CGFloat darkAlpha;
};
// systemAt indexes this table, and the last entry, index 8, is read only by
// alternatingContentBackgroundColors.
constexpr SystemColor systemColors[] = {
    {"systemBlueColor", 0x007AFF, 1, 0x0A84FF, 1},
    {"systemGrayColor", 0x8E8E93, 1, 0x8E8E93, 1},
    {"controlAccentColor", 0x007AFF, 1, 0x0A84FF, 1},
    {"controlBackgroundColor", 0xFFFFFF, 1, 0x1E1E1E, 1},
    {"windowBackgroundColor", 0xECECEC, 1, 0x323232, 1},
    {"labelColor", 0x000000, 0.85, 0xFFFFFF, 0.85},
    {"secondaryLabelColor", 0x000000, 0.5, 0xFFFFFF, 0.55},
    {"separatorColor", 0x000000, 0.1, 0xFFFFFF, 0.15},
    // The second colour of alternating rows: a faint grey on white, a faint lift on dark.
    {"alternatingContentBackgroundColor", 0xF4F5F5, 1, 0xFFFFFF, 0.05},
};

std::shared_ptr<NSColor> makeSystemColor(const SystemColor& spec) {
    // For example, shift 8 of 0x123456 takes 0x34 = 52, which gives 52/255 ≈ 0.204.
    auto byte = [](std::uint32_t rgb, int shift) { return static_cast<CGFloat>((rgb >> shift) & 0xFF) / 255.0; };
    auto make = [&](std::uint32_t rgb, CGFloat alpha) {
        return NSColor::colorWithSRGBRed(byte(rgb, 16), byte(rgb, 8), byte(rgb, 0), alpha);
    };
    // Both values are built once here and captured by the provider, so resolving picks between the
    // same two objects each time.
    auto lightColor = make(spec.light, spec.lightAlpha);
    auto darkColor = make(spec.dark, spec.darkAlpha);
    // catalog is true, so type() reports catalog for the system colours.
    return std::make_shared<NSColor>(
        NSColor::Token{}, std::string(spec.name),
        [lightColor, darkColor](const NSAppearance& appearance) {
            return appearance.isDark() ? darkColor : lightColor;
        },
        true);
}

std::shared_ptr<NSColor> systemAt(std::size_t index) {
    // Built on the first call and reused afterwards; index must be below the table's nine entries.
    static const auto made = [] {
        std::vector<std::shared_ptr<NSColor>> colors;
        for (const auto& spec : systemColors) colors.push_back(makeSystemColor(spec));
        return colors;
    }();
    return made[index];
}

// Black, white, gray and clear in gray; red, green and blue in sRGB.
std::shared_ptr<NSColor> fixedAt(std::size_t index) {
    // The positions follow the list, 0 black through 6 blue, matching the accessors below.
    static const auto made = std::vector<std::shared_ptr<NSColor>>{
        NSColor::colorWithWhite(0, 1),         NSColor::colorWithWhite(1, 1),         NSColor::colorWithWhite(0.5, 1),
        NSColor::colorWithWhite(0, 0),         NSColor::colorWithSRGBRed(1, 0, 0, 1), NSColor::colorWithSRGBRed(0, 1, 0, 1),
        NSColor::colorWithSRGBRed(0, 0, 1, 1),
    };
    return made[index];
}

}  // namespace

NSColor::NSColor(Token, CGColor fixed) : fixed_(std::move(fixed)) {}

NSColor::NSColor(Token, std::optional<std::string> name, Provider provider, bool catalog)
    : name_(std::move(name)), provider_(std::move(provider)), catalog_(catalog) {}

std::shared_ptr<NSColor> NSColor::colorWithSRGBRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return fixedColor(NSColorSpace::sRGB(), {red, green, blue, alpha});
}

std::shared_ptr<NSColor> NSColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return colorWithSRGBRed(red, green, blue, alpha);
}

std::shared_ptr<NSColor> NSColor::colorWithDisplayP3Red(CGFloat red, CGFloat green, CGFloat blue,
                                                       CGFloat alpha) {
    return fixedColor(NSColorSpace::displayP3(), {red, green, blue, alpha});
}

std::shared_ptr<NSColor> NSColor::colorWithWhite(CGFloat white, CGFloat alpha) {
    return fixedColor(NSColorSpace::genericGamma22Gray(), {white, alpha});
}

std::shared_ptr<NSColor> NSColor::colorWithColorSpace(const NSColorSpace& space,
                                                      const std::vector<CGFloat>& components) {
    return fixedColor(space, components);
}

std::shared_ptr<NSColor> NSColor::colorWithCGColor(const CGColor& color) {
    return std::make_shared<NSColor>(Token{}, color);
}

// catalog is false, so type() reports componentBased for this colour even though it has no fixed
// components.
std::shared_ptr<NSColor> NSColor::colorWithName(std::optional<std::string> name, Provider provider) {
    return std::make_shared<NSColor>(Token{}, std::move(name), std::move(provider), false);
}

// The fixed colours, made once each.
std::shared_ptr<NSColor> NSColor::black() { return fixedAt(0); }
std::shared_ptr<NSColor> NSColor::white() { return fixedAt(1); }
std::shared_ptr<NSColor> NSColor::gray() { return fixedAt(2); }
std::shared_ptr<NSColor> NSColor::clear() { return fixedAt(3); }
std::shared_ptr<NSColor> NSColor::red() { return fixedAt(4); }
std::shared_ptr<NSColor> NSColor::green() { return fixedAt(5); }
std::shared_ptr<NSColor> NSColor::blue() { return fixedAt(6); }

std::shared_ptr<NSColor> NSColor::systemBlue() { return systemAt(0); }
std::shared_ptr<NSColor> NSColor::systemGray() { return systemAt(1); }
std::shared_ptr<NSColor> NSColor::controlAccentColor() { return systemAt(2); }
std::shared_ptr<NSColor> NSColor::controlBackgroundColor() { return systemAt(3); }
std::shared_ptr<NSColor> NSColor::windowBackgroundColor() { return systemAt(4); }
std::shared_ptr<NSColor> NSColor::labelColor() { return systemAt(5); }
std::shared_ptr<NSColor> NSColor::secondaryLabelColor() { return systemAt(6); }
std::shared_ptr<NSColor> NSColor::separatorColor() { return systemAt(7); }

const std::vector<std::shared_ptr<NSColor>>& NSColor::alternatingContentBackgroundColors() {
    // The first entry is the same object that controlBackgroundColor returns; the second is the
    // table's last entry.
    static const std::vector<std::shared_ptr<NSColor>> colors{controlBackgroundColor(), systemAt(8)};
    return colors;
}

NSColor::Type NSColor::type() const {
    // For example, a system colour is catalog, while a colour from colorWithName or a fixed one is
    // componentBased.
    return fixed_ || !catalog_ ? Type::componentBased : Type::catalog;
}

std::optional<NSColorSpace> NSColor::colorSpace() const {
    if (!fixed_) return std::nullopt;
    return NSColorSpace(fixed_->colorSpace());
}

std::shared_ptr<const NSColor> NSColor::resolved() const {
    std::shared_ptr<const NSColor> color = shared_from_this();
    // A provider may answer another dynamic colour; a cycle ends as clear.
    for (int depth = 0; depth < 16 && !color->fixed_; ++depth) {
        // An empty provider counts as a null answer.
        auto next = color->provider_ ? color->provider_(*NSAppearance::currentDrawing()) : nullptr;
        if (!next) return clear();
        color = std::move(next);
    }
    return color->fixed_ ? color : clear();
}

bool NSColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    const auto color = resolved();
    const auto& c = *color->fixed_;
    if (c.colorSpace().model() != CGColorSpaceModel::rgb) return false;
    // Red, green and blue are components 0 to 2, and alpha is read through c.alpha().
    if (red) *red = c.components()[0];
    if (green) *green = c.components()[1];
    if (blue) *blue = c.components()[2];
    if (alpha) *alpha = c.alpha();
    return true;
}

bool NSColor::getWhite(CGFloat* white, CGFloat* alpha) const {
    const auto color = resolved();
    const auto& c = *color->fixed_;
    if (c.colorSpace().model() != CGColorSpaceModel::monochrome) return false;
    if (white) *white = c.components()[0];
    if (alpha) *alpha = c.alpha();
    return true;
}

CGFloat NSColor::alphaComponent() const { return resolved()->fixed_->alpha(); }

std::shared_ptr<NSColor> NSColor::withAlphaComponent(CGFloat alpha) const {
    // A fixed colour gives a fixed copy. A dynamic one is wrapped in a new provider that resolves
    // the original at each use and then applies the alpha, keeping its name and catalog flag.
    if (fixed_) return colorWithCGColor(fixed_->copyWithAlpha(alpha));
    // The provider holds a shared_ptr to this colour, so the original lives as long as the derived
    // one.
    auto self = shared_from_this();
    return std::make_shared<NSColor>(
        Token{}, name_,
        [self, alpha](const NSAppearance&) { return self->resolved()->withAlphaComponent(alpha); }, catalog_);
}

std::shared_ptr<NSColor> NSColor::usingColorSpace(const NSColorSpace& space) const {
    const auto color = resolved();
    // The conversion starts from the resolved colour's own space; a failed conversion gives null.
    auto converted = color->fixed_->converted(space.cgColorSpace());
    if (!converted) return nullptr;
    return colorWithCGColor(*converted);
}

std::shared_ptr<NSColor> NSColor::blended(CGFloat fraction, const NSColor& other) const {
    const auto space = NSColorSpace::sRGB();
    auto from = usingColorSpace(space);
    auto to = other.usingColorSpace(space);
    if (!from || !to) return nullptr;
    // For example, a fraction of 1.5 acts as 1.0, so the result takes other's sRGB components.
    fraction = std::clamp(fraction, CGFloat(0), CGFloat(1));
    const auto& a = from->fixed_->components();
    const auto& b = to->fixed_->components();
    std::vector<CGFloat> mixed(a.size());
    // Linear in each component: a = 0.2, b = 0.6 and fraction 0.25 give 0.2 + 0.4 × 0.25 = 0.3.
    for (std::size_t i = 0; i < a.size(); ++i) mixed[i] = a[i] + (b[i] - a[i]) * fraction;
    return fixedColor(space, std::move(mixed));
}

// A copy taken from the colour as resolved at call time, so a dynamic colour gives a different
// CGColor under another appearance.
CGColor NSColor::cgColor() const { return *resolved()->fixed_; }

}  // namespace sys
