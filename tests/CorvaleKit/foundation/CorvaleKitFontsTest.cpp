/*
 * Checks that the kit's font families register through the shared font manager and that a second
 * registerFonts call changes nothing. It also checks that a kit bundle with a removed or corrupted
 * font file makes registration end the process with a fixed message. Each death case copies the
 * built kit bundle into its own app folder under the temporary home and damages one file. Inside
 * the death statement it points the main bundle at that app and then registers.
 */
#include "CorvaleKit/foundation/CorvaleKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "System/Services/FontManager.h"
#include "tests/support/KitTestApp.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// Every family that must be registered after registerFonts; the last loop of the first test looks
// each one up by name.
const char* const kFonts[] = {"devopicons", "file-icons", "fontawesome", "mfixx", "octicons"};

class CorvaleKitFontsTest : public corvale::test::TempHome {};

TEST_F(CorvaleKitFontsTest, TheKitsFontsRegisterAndRegisteringAgainIsHarmless) {
    // Runs before any registration, so the kit calls below run under the kit test app.
    corvale::test::useKitTestApp();
    corvale::CorvaleKit::registerFontAwesome();
    EXPECT_TRUE(sys::FontManager::shared().hasFamily("fontawesome"));
    corvale::CorvaleKit::registerFonts();
    corvale::CorvaleKit::registerFonts();
    for (const char* family : kFonts) EXPECT_TRUE(sys::FontManager::shared().hasFamily(family)) << family;
}

TEST_F(CorvaleKitFontsTest, AKitBundleWithoutAFontStopsTheProcess) {
    // The threadsafe style re-runs the test binary for each death statement, so the child sets its
    // own main bundle inside the statement rather than relying on state from the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* label;
        std::function<void(const fs::path& bundle)> damage;
    } cases[] = {
        {"a font missing", [](const fs::path& bundle) { fs::remove(bundle / "mfixx.ttf"); }},
        {"a file that holds no font",
         [](const fs::path& bundle) { std::ofstream(bundle / "octicons.ttf", std::ios::trunc) << "not a font"; }},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, named by its label, so the two damaged copies never share
        // files.
        const auto app = home() / c.label / "Broken.app";
        const auto bundle = app / "Contents/Resources/CorvaleKit_CorvaleKit.bundle";
        fs::create_directories(bundle.parent_path());
        fs::copy(std::string(CORVALE_BUILD_DIR) + "/CorvaleKit_CorvaleKit.bundle", bundle, fs::copy_options::recursive);
        c.damage(bundle);
        EXPECT_DEATH(
            {
                corvale::test::useMainBundle(app, corvale::test::bundleIdentifierEntry("com.torvane.Broken"));
                corvale::CorvaleKit::registerFonts();
            },
            "Couldn't create font from data")
            << c.label;
    }
}

}  // namespace
