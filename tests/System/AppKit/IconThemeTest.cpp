/*
 * Checks how IconTheme::lookup turns an icon name, an optional theme and a pixel size into a file
 * path. The fixture builds a home folder with a themed tree: "Custom" has an index, while "Parent"
 * and the system "hicolor" and pixmaps folders have bare files. The table test then walks the
 * search order: the named theme, its inherited themes, hicolor, and pixmaps last. It also covers
 * size choice and the inputs lookup must refuse.
 */
#include "System/AppKit/IconTheme.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;
using sys::IconTheme;

// A theme "Custom" (with an index) inheriting "Parent" (without one) in the user's data
// folder; hicolor and pixmaps in a system data folder.
class IconThemeTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The system data folder is placed inside the temporary home, so the hicolor and pixmaps
        // lookups never reach the real machine's folders.
        env.set("XDG_DATA_DIRS", (home() / "sys").string());
        // Custom inherits "Missing", which has no folder at all, so the search must skip it and go
        // on without failing. The 32x32@2 section carries Scale=2, and the scalable section is
        // Type=Scalable.
        writeFile(".local/share/icons/Custom/index.theme",
                  "[Icon Theme]\nName=Custom\nInherits=Parent,Missing\n"
                  "Directories=16x16/apps,64x64/apps,scalable/apps,32x32@2/apps\n\n"
                  "[16x16/apps]\nSize=16\nType=Fixed\n\n[64x64/apps]\nSize=64\n\n"
                  "[scalable/apps]\nSize=128\nType=Scalable\n\n[32x32@2/apps]\nSize=32\nScale=2\n");
        for (const char* file : {"16x16/apps/a.png", "64x64/apps/a.png", "scalable/apps/s.svg", "32x32@2/apps/x.png"})
            icon(".local/share/icons/Custom/" + std::string(file));
        // Parent has no index.theme, yet the "inherited theme" case expects its 48x48/apps file,
        // so lookup must also search folders of a theme that has no index.
        icon(".local/share/icons/Parent/48x48/apps/b.png");
        icon("sys/icons/hicolor/256x256/apps/c.png");
        icon("sys/icons/hicolor/32x32/apps/c.png");
        icon("sys/pixmaps/d.png");
        // This gives Custom a second base folder under .icons beside .local/share/icons, and only
        // this one holds "e".
        icon(".icons/Custom/64x64/apps/e.png");
    }
    // The files hold placeholder text rather than image data, so every expected hit is decided by
    // folder layout and name alone.
    fs::path icon(const std::string& relative) { return writeFile(relative, "png bytes"); }
    // This builds the absolute path string that lookup is expected to return.
    std::string path(const std::string& relative) const { return (home() / relative).string(); }

    // Held as a member so the variable set in SetUp stays in place for the whole test.
    corvale::test::ScopedEnvironment env;
};

TEST_F(IconThemeTest, iconsAreFoundThroughThemesInheritanceHicolorAndPixmaps) {
    const std::optional<std::string> custom("Custom");
    struct Case {
        const char* label;
        std::string name;
        std::optional<std::string> theme;
        int size;
        std::optional<std::string> expected;
    };
    // Size choice, traced: for "a" at 40, the 16 folder is 24 away and the 64 folder is 24 away.
    // That is a tie, and the larger one wins. At 256 nothing is larger than 64, so 64 is nearest.
    // For "c" with no theme at 24, the 32 folder (8 away) beats 256 (232 away).
    const Case cases[] = {
        {"nearest size", "a", custom, 256, path(".local/share/icons/Custom/64x64/apps/a.png")},
        {"exact size", "a", custom, 16, path(".local/share/icons/Custom/16x16/apps/a.png")},
        {"a tie takes the larger", "a", custom, 40, path(".local/share/icons/Custom/64x64/apps/a.png")},
        {"a file name is taken as the icon's name", "a.png", custom, 16, path(".local/share/icons/Custom/16x16/apps/a.png")},
        {"inherited theme without an index", "b", custom, 256, path(".local/share/icons/Parent/48x48/apps/b.png")},
        {"hicolor last among themes", "c", custom, 256, path("sys/icons/hicolor/256x256/apps/c.png")},
        {"hicolor without a theme", "c", std::nullopt, 24, path("sys/icons/hicolor/32x32/apps/c.png")},
        {"pixmaps at the end", "d", custom, 256, path("sys/pixmaps/d.png")},
        {"the home's .icons folder", "e", custom, 256, path(".icons/Custom/64x64/apps/e.png")},
        {"an absolute path is the file", path("sys/pixmaps/d.png"), custom, 256, path("sys/pixmaps/d.png")},
        {"a missing absolute path", path("sys/pixmaps/none.png"), custom, 256, std::nullopt},
        {"only SVG: nothing the images can read", "s", custom, 128, std::nullopt},
        {"scaled folders are for other screens", "x", custom, 64, std::nullopt},
        {"a relative path is refused", "../../sys/pixmaps/d", custom, 256, std::nullopt},
        {"a theme name with a slash is refused", "a", std::optional<std::string>("../Custom"), 16, std::nullopt},
        {"no such icon", "absent", custom, 256, std::nullopt},
        {"no name", "", custom, 256, std::nullopt},
    };
    // The label is streamed in, so a failure names the case.
    for (const auto& c : cases) EXPECT_EQ(IconTheme::lookup(c.name, c.theme, c.size), c.expected) << c.label;
}

}  // namespace
