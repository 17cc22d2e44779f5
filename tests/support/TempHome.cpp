#include "tests/support/TempHome.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "System/Foundation/UserDefaults.h"

namespace corvale::test {

namespace {
const char* const kVars[5] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                              "XDG_RUNTIME_DIR"};
const char* const kSubdirs[5] = {"", ".local/share", ".config", ".cache", "run"};
}  // namespace

void TempHome::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvale-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    home_ = pattern;
    environment_ = std::make_unique<ScopedEnvironment>();
    for (int i = 0; i < 5; ++i) {
        auto dir = home_ / kSubdirs[i];
        std::filesystem::create_directories(dir);
        if (i == 4) std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        environment_->set(kVars[i], dir.string());
    }
}

void TempHome::TearDown() {
    // Pending defaults land in this home, and the next test's standard defaults start afresh.
    sys::UserDefaults::resetStandardUserDefaults();
    environment_.reset();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
}

std::filesystem::path TempHome::writeFile(const std::string& relative,
                                          const std::string& contents) const {
    auto path = home_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

std::filesystem::path fixture(const std::string& relative) {
#ifdef CORVALE_FIXTURES_DIR
    return std::filesystem::path(CORVALE_FIXTURES_DIR) / relative;
#else
    return std::filesystem::path("tests/fixtures") / relative;
#endif
}

}  // namespace corvale::test
