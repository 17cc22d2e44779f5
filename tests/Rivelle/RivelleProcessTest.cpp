#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
};

// Runs a command line of our own (paths we made, quoted), capturing standard output.
Result runCommand(const std::string& command) {
    Result r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

const fs::path kBuild = CORVALE_BUILD_DIR;
const fs::path kRivelle = kBuild / "Lumeno.app/Contents/PlugIns/Rivelle.appex/Contents/MacOS/Rivelle";
const fs::path kPasteboard = kBuild / "System/AppKit/Tools/corvale-pasteboard";

using RivelleProcessTest = corvale::test::TempHome;

TEST_F(RivelleProcessTest, TheQuickActionLeavesItsImageForAnotherProcess) {
    auto png = corvale::test::fixture("Rivelle/one.png");
    auto run = runCommand(quoted(kRivelle) + " " + quoted(png) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;

    // A second process reads the general pasteboard back: the PNG's own bytes.
    auto out = home() / "out.png";
    auto get = runCommand(quoted(kPasteboard) + " get public.png > " + quoted(out));
    ASSERT_EQ(get.status, 0);
    auto expected = sys::Data::contentsOf(sys::URL::fileURLWithPath(png.string()));
    EXPECT_EQ(sys::Data::contentsOf(sys::URL::fileURLWithPath(out.string())), expected);

    auto list = runCommand(quoted(kPasteboard) + " list");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("public.png"), std::string::npos) << list.out;
}

TEST_F(RivelleProcessTest, NoImageMeansCancelledWithTheUserCancelledCode) {
    auto text = writeFile("notes.txt", "plain text\n");
    auto run = runCommand(quoted(kRivelle) + " " + quoted(text) + " 2>&1 >/dev/null");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("NSCocoaErrorDomain 3072"), std::string::npos) << run.out;
}

TEST_F(RivelleProcessTest, SeveralImagesEndWithOneOfThemOnThePasteboard) {
    auto run = runCommand(quoted(kRivelle) + " " + quoted(corvale::test::fixture("Rivelle/one.png")) +
                          " " + quoted(corvale::test::fixture("Rivelle/two.jpg")) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    auto list = runCommand(quoted(kPasteboard) + " list");
    EXPECT_NE(list.out.find("public.png"), std::string::npos) << list.out;
}

}  // namespace
