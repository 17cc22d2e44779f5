/*
 * Tests NSAppearance name lookup and SystemAppearance's published dark/light choice. Each name
 * maps to one shared appearance object. Each object knows whether it is dark and how to pick the
 * closest match from a list. SystemAppearance::publish writes or removes the "AppleInterfaceStyle"
 * key in UserDefaults without touching the persistent domain. isDark and the current drawing
 * appearance read that key back, so an application's own stored value overrides the published one.
 */
#include "System/AppKit/NSAppearance.h"

#include <gtest/gtest.h>

#include "System/AppKit/SystemAppearance.h"
#include "System/Foundation/UserDefaults.h"
#include "tests/support/TempHome.h"

namespace {

using sys::NSAppearance;
using sys::SystemAppearance;
using sys::UserDefaults;

class NSAppearanceTest : public corvale::test::TempHome {};

TEST_F(NSAppearanceTest, namesAndTheirDarkness) {
    struct Case {
        const char* name;
        bool dark;
        const char* bestOfAquaAndDarkAqua;
    };
    const Case cases[] = {
        {"NSAppearanceNameAqua", false, NSAppearance::aqua},
        {"NSAppearanceNameDarkAqua", true, NSAppearance::darkAqua},
        {NSAppearance::vibrantLight, false, NSAppearance::aqua},
        {NSAppearance::vibrantDark, true, NSAppearance::darkAqua},
        {NSAppearance::accessibilityHighContrastAqua, false, NSAppearance::aqua},
        {NSAppearance::accessibilityHighContrastDarkAqua, true, NSAppearance::darkAqua},
        {NSAppearance::accessibilityHighContrastVibrantLight, false, NSAppearance::aqua},
        {NSAppearance::accessibilityHighContrastVibrantDark, true, NSAppearance::darkAqua},
    };
    for (const auto& c : cases) {
        auto appearance = NSAppearance::named(c.name);
        ASSERT_TRUE(appearance) << c.name;
        EXPECT_EQ(appearance->name(), c.name);
        EXPECT_EQ(appearance->isDark(), c.dark) << c.name;
        // Every light variant falls back to aqua and every dark one to darkAqua when its exact
        // name is not in the list.
        EXPECT_EQ(appearance->bestMatch({NSAppearance::aqua, NSAppearance::darkAqua}), c.bestOfAquaAndDarkAqua)
            << c.name;
        // named returns the same object each time, so the shared pointers compare equal.
        EXPECT_EQ(appearance, NSAppearance::named(c.name)) << "one object per name";
    }
    EXPECT_FALSE(NSAppearance::named("NSAppearanceNameGraphite"));
    EXPECT_FALSE(NSAppearance::named(""));
    // An exact name in the list wins over the darkAqua fallback.
    EXPECT_EQ(NSAppearance::named(NSAppearance::vibrantDark)->bestMatch({"Other", NSAppearance::vibrantDark}),
              NSAppearance::vibrantDark);
    // A dark appearance offered only aqua and an unknown name gets no match; it is not given a
    // light one.
    EXPECT_FALSE(NSAppearance::named(NSAppearance::darkAqua)->bestMatch({NSAppearance::aqua, "Other"}));
}

TEST_F(NSAppearanceTest, theDesktopsChoiceIsPublishedAsTheGlobalStyle) {
    auto& defaults = UserDefaults::standard();
    // A fresh home has no stored style, and the drawing appearance then defaults to aqua.
    EXPECT_FALSE(defaults.objectForKey("AppleInterfaceStyle"));
    EXPECT_EQ(NSAppearance::currentDrawing()->name(), NSAppearance::aqua);

    SystemAppearance::publish(true);
    EXPECT_EQ(defaults.stringForKey("AppleInterfaceStyle"), "Dark");
    EXPECT_TRUE(SystemAppearance::isDark());
    EXPECT_EQ(NSAppearance::currentDrawing()->name(), NSAppearance::darkAqua);
    // It describes this session's desktop: nothing of it reaches the defaults file.
    EXPECT_FALSE(defaults.persistentDomain().count("AppleInterfaceStyle"));

    // Publishing false and publishing no value both remove the key. Each iteration first publishes
    // true, so the removal is really exercised.
    for (const std::optional<bool> light : {std::optional<bool>(false), std::optional<bool>()}) {
        SystemAppearance::publish(true);
        SystemAppearance::publish(light);
        EXPECT_FALSE(defaults.objectForKey("AppleInterfaceStyle")) << "the key is absent when not dark";
        EXPECT_FALSE(SystemAppearance::isDark());
    }

    // A value the application stores itself still wins, as its own domain does.
    SystemAppearance::publish(true);
    // The arguments are value then key. This is an application-set "Light", and it makes isDark
    // false although dark was published.
    defaults.setString("Light", "AppleInterfaceStyle");
    EXPECT_FALSE(SystemAppearance::isDark());
    defaults.removeObjectForKey("AppleInterfaceStyle");
    // Once the application's value is removed, the still-published dark shows through again.
    EXPECT_TRUE(SystemAppearance::isDark());
}

}  // namespace
