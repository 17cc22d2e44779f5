/*
 * Checks the corvale appearance helpers: which named appearance the light-scheme getter returns
 * for each flag, and, for each system appearance name, whether it counts as dark and which dark or
 * light member of its own family it resolves to. Each case builds an appearance straight from a
 * name through the token constructor, so names outside the known set can be tried as well.
 */
#include "CorvaleKit/platform/NSAppearanceExt.h"

#include <gtest/gtest.h>

namespace {

using sys::NSAppearance;

TEST(NSAppearanceExt, lightSchemesAreTheVibrantOnes) {
    EXPECT_EQ(corvale::NSAppearanceExt::getLightScheme(true)->name(), NSAppearance::vibrantLight);
    // Even false gives a vibrant appearance, the dark one, so the getter only ever chooses between
    // the two vibrant names.
    EXPECT_EQ(corvale::NSAppearanceExt::getLightScheme(false)->name(), NSAppearance::vibrantDark);
}

TEST(NSAppearanceExt, darkNamesAndTheirFamilies) {
    struct Case {
        const char* name;
        bool dark;
        const char *asDark, *asLight;
    };
    const Case cases[] = {
        {NSAppearance::aqua, false, NSAppearance::darkAqua, NSAppearance::aqua},
        {NSAppearance::darkAqua, true, NSAppearance::darkAqua, NSAppearance::aqua},
        {NSAppearance::vibrantLight, false, NSAppearance::vibrantDark, NSAppearance::vibrantLight},
        {NSAppearance::vibrantDark, true, NSAppearance::vibrantDark, NSAppearance::vibrantLight},
        {NSAppearance::accessibilityHighContrastAqua, false, NSAppearance::accessibilityHighContrastDarkAqua,
         NSAppearance::accessibilityHighContrastAqua},
        {NSAppearance::accessibilityHighContrastDarkAqua, true, NSAppearance::accessibilityHighContrastDarkAqua,
         NSAppearance::accessibilityHighContrastAqua},
        {NSAppearance::accessibilityHighContrastVibrantLight, false,
         NSAppearance::accessibilityHighContrastVibrantDark, NSAppearance::accessibilityHighContrastVibrantLight},
        {NSAppearance::accessibilityHighContrastVibrantDark, true, NSAppearance::accessibilityHighContrastVibrantDark,
         NSAppearance::accessibilityHighContrastVibrantLight},
        {"NSAppearanceNameSomethingDark", false, NSAppearance::aqua, NSAppearance::aqua},
    };
    for (const auto& c : cases) {
        // The token constructor accepts any name; the last case ends in "Dark" yet is reported as
        // not dark and resolves to aqua both ways, so darkness is not read from the text of an
        // unknown name.
        const NSAppearance appearance(NSAppearance::Token{}, c.name);
        EXPECT_EQ(corvale::isSysDarkMode(appearance), c.dark) << c.name;
        EXPECT_EQ(corvale::resolvedName(appearance, true), c.asDark) << c.name;
        EXPECT_EQ(corvale::resolvedName(appearance, false), c.asLight) << c.name;
    }
}

}  // namespace
