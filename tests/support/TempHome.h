#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TempHomeFolder.h"

namespace corvale::test {

// Gives each test a fresh home (a TempHomeFolder), removed afterwards, so a test never touches
// the developer's files and never depends on the order tests run in.
class TempHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& home() const { return home_; }
    // Writes text to a file below the home, creating folders; returns its path.
    std::filesystem::path writeFile(const std::string& relative, const std::string& contents) const;

private:
    std::filesystem::path home_;
    std::unique_ptr<TempHomeFolder> folder_;
};

// Path of a committed fixture under tests/fixtures.
std::filesystem::path fixture(const std::string& relative);

}  // namespace corvale::test
