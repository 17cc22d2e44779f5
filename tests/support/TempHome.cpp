/*
 * Builds and removes each test's home folder, writes files below it, and finds committed fixtures.
 */
#include "tests/support/TempHome.h"

#include <fstream>

#include "System/Foundation/UserDefaults.h"

namespace corvale::test {

void TempHome::SetUp() {
    folder_ = std::make_unique<TempHomeFolder>();
    home_ = folder_->path();
}

void TempHome::TearDown() {
    // Pending defaults land in this home, and the next test's standard defaults start afresh.
    sys::UserDefaults::resetStandardUserDefaults();
    // This comes after the defaults reset, so whatever that writes still finds this home's
    // variables and folder.
    folder_.reset();
}

std::filesystem::path TempHome::writeFile(const std::string& relative,
                                          const std::string& contents) const {
    auto path = home_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of the statement; an
    // existing file is truncated.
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
