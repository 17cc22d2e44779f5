#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = CORVALE_BUILD_DIR;
const std::string kRivelle = kBuild / "Lumeno.app/Contents/PlugIns/Rivelle.appex/Contents/MacOS/Rivelle";
const std::string kPasteboard = kBuild / "System/AppKit/Tools/corvale-pasteboard";

using corvale::test::runProcess;

using RivelleProcessTest = corvale::test::TempHome;

TEST_F(RivelleProcessTest, TheQuickActionLeavesItsImageForAnotherProcess) {
    auto png = corvale::test::fixture("Rivelle/one.png");
    auto run = runProcess({kRivelle, png});
    ASSERT_EQ(run.status, 0) << run.err;

    // A second process reads the general pasteboard back: the PNG's own bytes.
    auto get = runProcess({kPasteboard, "get", "public.png"});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, sys::Data::contentsOf(sys::URL::fileURLWithPath(png.string())).string());

    auto list = runProcess({kPasteboard, "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("public.png"), std::string::npos) << list.out;
}

TEST_F(RivelleProcessTest, NoImageMeansCancelledWithTheUserCancelledCode) {
    auto text = writeFile("notes.txt", "plain text\n");
    auto run = runProcess({kRivelle, text});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("NSCocoaErrorDomain 3072"), std::string::npos) << run.err;
}

TEST_F(RivelleProcessTest, SeveralImagesEndWithOneOfThemOnThePasteboard) {
    auto run = runProcess({kRivelle, corvale::test::fixture("Rivelle/one.png"),
                           corvale::test::fixture("Rivelle/two.jpg")});
    ASSERT_EQ(run.status, 0) << run.err;
    auto list = runProcess({kPasteboard, "list"});
    EXPECT_NE(list.out.find("public.png"), std::string::npos) << list.out;
}

TEST_F(RivelleProcessTest, ThePngRoadLoadsNoImageLibrary) {
    // The dynamic loader names every library a process opens: the codec module, and libvips
    // with it, are loaded only where pixels must be decoded or encoded.
    auto loadsCodecs = [](const std::vector<std::string>& arguments) {
        corvale::test::ScopedEnvironment environment;
        environment.set("LD_DEBUG", "files");
        auto run = runProcess(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.err.find("libCorvaleImageCodecs") != std::string::npos ||
               run.err.find("libvips") != std::string::npos;
    };
    const std::string png = corvale::test::fixture("Rivelle/one.png"), jpeg = corvale::test::fixture("Rivelle/two.jpg");
    EXPECT_FALSE(loadsCodecs({kRivelle, png}));
    EXPECT_FALSE(loadsCodecs({kPasteboard, "list"}));
    EXPECT_TRUE(loadsCodecs({kRivelle, jpeg}));
    // Listing reads the headers of a PNG and of a photo, and no pixel.
    EXPECT_FALSE(loadsCodecs({kPasteboard, "list"}));
    auto list = runProcess({kPasteboard, "list"});
    EXPECT_NE(list.out.find("public.jpeg"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" x "), std::string::npos) << list.out;
}

}  // namespace
