#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "tests/support/TestBundle.h"

namespace corvale::test {

inline constexpr const char* kKitTestAppIdentifier = "com.torvane.KitTests";

// Makes the main bundle a small application, "Kit.app" with the identifier above, that
// carries in its resource folder the kit resource bundle the build assembled: the kit's
// texts and fonts are then those it ships. The kit locates its bundle once per process, so
// the application is made once, in a folder removed when the process exits; each call starts
// the standard user defaults and CorvaleApp's state afresh.
inline void useKitTestApp() {
    static const std::filesystem::path app = [] {
        static const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("corvale-kit-app-" + std::to_string(::getpid()));
        const auto resources = root / "Kit.app/Contents/Resources";
        std::filesystem::create_directories(resources);
        std::filesystem::copy(std::string(CORVALE_BUILD_DIR) + "/CorvaleKit_CorvaleKit.bundle",
                              resources / "CorvaleKit_CorvaleKit.bundle",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        });
        return root / "Kit.app";
    }();
    useMainBundle(app, bundleIdentifierEntry(kKitTestAppIdentifier));
    CorvaleApp::resetForTesting();
}

}  // namespace corvale::test
