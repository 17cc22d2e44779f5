#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>
#include <string>

#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageSource.h"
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

TEST_F(RivelleProcessTest, SeveralPhotosLeaveThePngOfThePhotoThatStays) {
    // Each photo's PNG is made while the one before it is written and the action pauses: the
    // item that stays must hold the PNG of its own photo, not of a neighbour.
    std::vector<std::string> arguments{kRivelle};
    std::map<std::string, std::string> pngOf;  // a photo's bytes -> its PNG
    for (const char* name : {"photo.jpg", "rotated.jpg", "exif.jpg", "profiled.jpg"}) {
        const auto file = corvale::test::fixture(std::string("Graphics/") + name);
        arguments.push_back(file);
        const auto photo = sys::Data::contentsOf(sys::URL::fileURLWithPath(file.string()));
        pngOf[photo.string()] = sys::ImageSource::open(photo)->encode(sys::ImageFormat::png).string();
    }
    auto run = runProcess(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    auto jpeg = runProcess({kPasteboard, "get", "public.jpeg"});
    auto png = runProcess({kPasteboard, "get", "public.png"});
    ASSERT_EQ(jpeg.status, 0) << jpeg.err;
    ASSERT_EQ(png.status, 0) << png.err;
    ASSERT_TRUE(pngOf.count(jpeg.out)) << "the photo left is one of those selected";
    EXPECT_EQ(png.out, pngOf[jpeg.out]);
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

// The host's command line: options end at "--", files may be paths or file URLs, as file
// managers hand them over.
TEST_F(RivelleProcessTest, CommandLineOptionsAndFileArguments) {
    const auto png = corvale::test::fixture("Rivelle/one.png");
    const auto copy = [&](const std::string& name) {
        fs::copy_file(png, home() / name);
        return (home() / name).string();
    };
    const std::string dashed = copy("--help");
    const std::string spaced = copy("a b \xC3\xA4.png");
    struct Case {
        std::string label;
        std::vector<std::string> arguments;
        int status;
        std::string inOut, inErr;
    };
    const Case cases[] = {
        {"help", {"--help"}, 0, "Usage: ", ""},
        {"short help", {"-h"}, 0, "Usage: ", ""},
        {"unknown option", {"--frobnicate", png}, 2, "", "unknown option \"--frobnicate\""},
        {"a file named --help after --", {"--", dashed}, 0, "", ""},
        {"a relative --help after --", {"--", "--help"}, 0, "", ""},
        {"a percent-encoded file URL", {"file://" + (home() / "a%20b%20%C3%A4.png").string()}, 0, "", ""},
        {"a plain path with blanks", {"--", spaced}, 0, "", ""},
        {"a file URL of another machine", {"file://elsewhere" + (home() / "a%20b%20%C3%A4.png").string()}, 1, "", "NSCocoaErrorDomain 3072"},
        {"a missing file", {"--", (home() / "missing.png").string()}, 1, "", "NSCocoaErrorDomain 3072"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> argv{kRivelle};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Relative names are taken from the folder the host runs in.
        const auto cwd = fs::current_path();
        fs::current_path(home());
        auto run = runProcess(argv);
        fs::current_path(cwd);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
}

}  // namespace
