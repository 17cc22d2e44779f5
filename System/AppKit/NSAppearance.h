#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// A named look of the interface, light or dark. Named system colours resolve against the
// current drawing appearance: the one a block runs under with
// performAsCurrentDrawingAppearance(), else the system's (SystemAppearance).
class NSAppearance {
public:
    using Name = std::string;
    static constexpr const char* aqua = "NSAppearanceNameAqua";
    static constexpr const char* darkAqua = "NSAppearanceNameDarkAqua";
    static constexpr const char* vibrantLight = "NSAppearanceNameVibrantLight";
    static constexpr const char* vibrantDark = "NSAppearanceNameVibrantDark";
    static constexpr const char* accessibilityHighContrastAqua =
        "NSAppearanceNameAccessibilityHighContrastAqua";
    static constexpr const char* accessibilityHighContrastDarkAqua =
        "NSAppearanceNameAccessibilityHighContrastDarkAqua";
    static constexpr const char* accessibilityHighContrastVibrantLight =
        "NSAppearanceNameAccessibilityHighContrastVibrantLight";
    static constexpr const char* accessibilityHighContrastVibrantDark =
        "NSAppearanceNameAccessibilityHighContrastVibrantDark";

    // One of the eight names above; null for any other.
    static std::shared_ptr<const NSAppearance> named(std::string_view name);

    const Name& name() const { return name_; }
    // Whether the appearance belongs to the dark family (dark aqua, vibrant dark and their
    // high-contrast forms).
    bool isDark() const;
    // The first of `names` this appearance is, else the first of the same darkness; nullopt
    // when none fits.
    std::optional<Name> bestMatch(const std::vector<Name>& names) const;

    // Runs `block` with this appearance as the calling thread's drawing appearance, and puts
    // the previous one back after it, even when the block throws.
    void performAsCurrentDrawingAppearance(const std::function<void()>& block) const;

    // The calling thread's drawing appearance: the innermost one performing, else the one
    // set with setCurrent(), else the system's.
    static std::shared_ptr<const NSAppearance> currentDrawing();
    static std::shared_ptr<const NSAppearance> current() { return currentDrawing(); }
    // Sets (null: clears) the calling thread's appearance outside any performing block.
    static void setCurrent(std::shared_ptr<const NSAppearance> appearance);

    struct Token {};
    NSAppearance(Token, Name name) : name_(std::move(name)) {}

private:
    Name name_;
};

}  // namespace sys
