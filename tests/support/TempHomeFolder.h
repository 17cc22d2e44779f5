#pragma once

#include <filesystem>

#include "tests/support/ScopedEnvironment.h"

namespace corvale::test {

// A home of its own for as long as the object lives: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_CACHE_HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR point inside a new folder under the
// temporary folder, which goes with the object; the old values come back. CORVALE_TEST_HOME
// names the folder, so a test's helper process started with this environment knows it is
// inside one already.
class TempHomeFolder {
public:
    TempHomeFolder();
    ~TempHomeFolder();
    TempHomeFolder(const TempHomeFolder&) = delete;
    TempHomeFolder& operator=(const TempHomeFolder&) = delete;

    const std::filesystem::path& path() const { return home_; }

    static constexpr const char* kMarker = "CORVALE_TEST_HOME";

private:
    std::filesystem::path home_;
    ScopedEnvironment environment_;
};

}  // namespace corvale::test
