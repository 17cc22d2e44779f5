#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/UserDefaults.h"

namespace corvale::test {

// The XML text of an Info.plist holding `entries` ("<key>K</key><string>V</string>...").
inline std::string infoPlist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
           "</dict></plist>\n";
}

inline std::string bundleIdentifierEntry(const std::string& identifier) {
    return "<key>CFBundleIdentifier</key><string>" + identifier + "</string>";
}

// Makes `app` (an X.app folder, created with its Contents/Resources) the main bundle, with an
// Info.plist holding `entries`, and has the standard user defaults start again in its domain.
inline void useMainBundle(const std::filesystem::path& app, const std::string& entries) {
    std::filesystem::create_directories(app / "Contents/Resources");
    std::ofstream(app / "Contents/Info.plist", std::ios::binary) << infoPlist(entries);
    sys::Bundle::overrideMainBundleForTesting(sys::URL::fileURLWithPath(app.string(), true));
    sys::UserDefaults::resetStandardUserDefaults();
}

// Makes the test executable's own folder the main bundle again, as it is at start.
inline void restoreMainBundle() {
    sys::Bundle::overrideMainBundleForTesting(
        sys::URL::fileURLWithPath(std::filesystem::read_symlink("/proc/self/exe").parent_path().string(), true));
}

}  // namespace corvale::test
