/*
 * Checks how DesktopTheme reads the theme name, dark preference and icon theme from GTK_THEME, the
 * GTK 4 and GTK 3 settings files, and kdeglobals under the temporary home.
 */
#include "System/AppKit/DesktopTheme.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

namespace {

using sys::DesktopTheme;

class DesktopThemeTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Clears GTK_THEME, so a value set in the environment that runs the tests cannot decide
        // these cases.
        env.set("GTK_THEME", std::nullopt);
    }
    corvale::test::ScopedEnvironment env;
};

TEST_F(DesktopThemeTest, theSettingsFilesDecideInOrder) {
    struct Case {
        const char* label;
        std::optional<std::string> gtkTheme;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<std::string> name;
        std::optional<bool> dark;
        std::optional<std::string> icons;
    };
    const Case cases[] = {
        {"nothing says", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt},
        {"the variable", "Adwaita:dark", {}, "Adwaita:dark", true, std::nullopt},
        {"the variable before the files", "Adwaita",
         {{".config/gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Yaru-dark\n"}}, "Adwaita", false, std::nullopt},
        {"GTK 4 before GTK 3", std::nullopt,
         {{".config/gtk-4.0/settings.ini", "[Settings]\r\ngtk-theme-name = Materia-Dark\r\n"},
          {".config/gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\ngtk-icon-theme-name=Papirus\n"}},
         "Materia-Dark", true, "Papirus"},
        {"preferring dark themes", std::nullopt,
         {{".config/gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\n"}},
         "Adwaita", true, std::nullopt},
        {"keys of another group count not", std::nullopt,
         {{".config/gtk-3.0/settings.ini", "[Other]\ngtk-theme-name=Dark\n"}}, std::nullopt, std::nullopt, std::nullopt},
        {"KDE", std::nullopt,
         {{".config/kdeglobals", "[General]\nColorScheme=BreezeDark\n\n[Icons]\nTheme=breeze-dark\n"}},
         "BreezeDark", true, "breeze-dark"},
    };
    for (const auto& c : cases) {
        corvale::test::ScopedEnvironment scope;
        scope.set("GTK_THEME", c.gtkTheme);
        for (const auto& [file, text] : c.files) writeFile(file, text);
        EXPECT_EQ(DesktopTheme::themeName(), c.name) << c.label;
        EXPECT_EQ(DesktopTheme::prefersDark(), c.dark) << c.label;
        EXPECT_EQ(DesktopTheme::iconThemeName(), c.icons) << c.label;
        // Each case's files are removed again, so the next row starts with none of them.
        for (const auto& [file, text] : c.files) std::filesystem::remove(home() / file);
    }
}

}  // namespace
