/*
 * Keeps one shared object per known appearance name and tracks the drawing appearance per thread
 * in two thread-local slots: one for the block being performed and one set with setCurrent().
 * currentDrawing() checks them in that order before falling back to the system's.
 */
#include "System/AppKit/NSAppearance.h"

#include <array>

#include "System/AppKit/SystemAppearance.h"

namespace sys {

namespace {

struct Known {
    const char* name;
    bool dark;
};

constexpr std::array<Known, 8> known{{
    {NSAppearance::aqua, false},
    {NSAppearance::darkAqua, true},
    {NSAppearance::vibrantLight, false},
    {NSAppearance::vibrantDark, true},
    {NSAppearance::accessibilityHighContrastAqua, false},
    {NSAppearance::accessibilityHighContrastDarkAqua, true},
    {NSAppearance::accessibilityHighContrastVibrantLight, false},
    {NSAppearance::accessibilityHighContrastVibrantDark, true},
}};

// An unknown name gives nullopt, which compares unequal to both true and false, so bestMatch()
// never picks it by darkness.
std::optional<bool> darkness(std::string_view name) {
    for (const auto& k : known)
        if (name == k.name) return k.dark;
    return std::nullopt;
}

thread_local std::shared_ptr<const NSAppearance> performing;
thread_local std::shared_ptr<const NSAppearance> threadCurrent;

}  // namespace

std::shared_ptr<const NSAppearance> NSAppearance::named(std::string_view name) {
    // One object per name, as the platform hands out.
    static const auto table = [] {
        std::array<std::shared_ptr<const NSAppearance>, known.size()> made;
        for (std::size_t i = 0; i < known.size(); ++i)
            made[i] = std::make_shared<const NSAppearance>(Token{}, known[i].name);
        return made;
    }();
    for (std::size_t i = 0; i < known.size(); ++i)
        if (name == known[i].name) return table[i];
    return nullptr;
}

bool NSAppearance::isDark() const { return darkness(name_).value_or(false); }

std::optional<NSAppearance::Name> NSAppearance::bestMatch(const std::vector<Name>& names) const {
    for (const auto& candidate : names)
        if (candidate == name_) return candidate;
    for (const auto& candidate : names)
        if (darkness(candidate) == isDark()) return candidate;
    return std::nullopt;
}

void NSAppearance::performAsCurrentDrawingAppearance(const std::function<void()>& block) const {
    // The destructor puts the outer appearance back on return or on an exception, so nested calls
    // unwind in order.
    struct Restore {
        std::shared_ptr<const NSAppearance> previous;
        ~Restore() { performing = std::move(previous); }
    } restore{performing};
    // The slot takes the table's shared instance rather than this object; a name outside the table
    // leaves it null, and currentDrawing() then falls through.
    performing = named(name_);
    if (block) block();
}

std::shared_ptr<const NSAppearance> NSAppearance::currentDrawing() {
    if (performing) return performing;
    if (threadCurrent) return threadCurrent;
    return SystemAppearance::appearance();
}

void NSAppearance::setCurrent(std::shared_ptr<const NSAppearance> appearance) {
    threadCurrent = std::move(appearance);
}

}  // namespace sys
