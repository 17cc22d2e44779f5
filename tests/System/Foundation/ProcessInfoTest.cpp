/*
 * Checks ProcessInfo's answers against the running Linux process and machine: name, pid and
 * arguments against /proc/self/exe and getpid, environment reads, unique identifier strings, and
 * facts about the operating system, processors, memory and uptime.
 */
#include "System/Foundation/ProcessInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>

#include "tests/support/ScopedEnvironment.h"

using sys::ProcessInfo;

namespace {

// One shared reference, taken at namespace scope, serves every test.
const ProcessInfo& info = ProcessInfo::processInfo();

TEST(ProcessInfoTest, describesThisProcess) {
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(info.processName(), exe.filename().string());
    EXPECT_EQ(info.processIdentifier(), ::getpid());
    auto arguments = info.arguments();
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(std::filesystem::path(arguments[0]).filename(), exe.filename());
}

TEST(ProcessInfoTest, environmentIsReadWhenAsked) {
    corvale::test::ScopedEnvironment env;
    env.set("CORVALE_PROBE", "a=b c");
    EXPECT_EQ(info.environment().at("CORVALE_PROBE"), "a=b c");
    // Once the variable is unset, the next environment() result must not contain it, so that call
    // has to see the current environment.
    env.set("CORVALE_PROBE", std::nullopt);
    EXPECT_EQ(info.environment().count("CORVALE_PROBE"), 0u);
}

TEST(ProcessInfoTest, uniqueStringsAreUpperCaseUUIDsAndNeverRepeat) {
    // Upper-case hex digits only, with the version digit fixed at 4 and the variant digit one of
    // 8, 9, A or B.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        auto text = info.globallyUniqueString();
        ASSERT_TRUE(std::regex_match(text, uuid)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(ProcessInfoTest, machineFacts) {
    EXPECT_FALSE(info.hostName().empty());
    EXPECT_NE(info.operatingSystemVersionString().find("Linux"), std::string::npos);
    auto version = info.operatingSystemVersion();
    EXPECT_GT(version.majorVersion, 0);
    // Versions compare by major, then minor: the current major and minor with patch 0 pass, and
    // raising either one fails.
    EXPECT_TRUE(info.isOperatingSystemAtLeast({version.majorVersion, version.minorVersion, 0}));
    EXPECT_TRUE(info.isOperatingSystemAtLeast({1, 0, 0}));
    EXPECT_FALSE(info.isOperatingSystemAtLeast({version.majorVersion + 1, 0, 0}));
    EXPECT_FALSE(
        info.isOperatingSystemAtLeast({version.majorVersion, version.minorVersion + 1, 0}));
    EXPECT_GE(info.processorCount(), info.activeProcessorCount());
    EXPECT_GE(info.activeProcessorCount(), 1);
    EXPECT_GT(info.physicalMemory(), 0u);
    double first = info.systemUptime();
    EXPECT_GT(first, 0);
    // Uptime is read twice and must not go backwards.
    EXPECT_GE(info.systemUptime(), first);
}

}  // namespace
