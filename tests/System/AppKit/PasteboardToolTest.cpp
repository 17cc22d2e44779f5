
/*
 * Runs the corvale-pasteboard tool in its own process against pasteboards written in the test's
 * temporary home. The checks cover its list output, the raw bytes from get, both spellings of
 * --name, usage errors with their exit codes, and a symbolic link where the store would be. Each
 * pasteboard is written through an NSPasteboard over a PasteboardStore of the same name, and the
 * tool reads that store.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "System/AppKit/NSImage.h"
#include "System/AppKit/NSPasteboard.h"
#include "System/AppKit/PasteboardStore.h"
#include "System/Foundation/URL.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempHome.h"

namespace {

using sys::Data;
using sys::NSPasteboard;

using ToolRun = corvale::test::ProcessRun;

// Runs corvale-pasteboard in its own process with the test's environment.
ToolRun tool(std::vector<std::string> arguments) {
    // CORVALE_PASTEBOARD_TOOL is put first as the program path; the caller's arguments follow it.
    arguments.insert(arguments.begin(), CORVALE_PASTEBOARD_TOOL);
    return corvale::test::runProcess(std::move(arguments));
}

sys::URL fixtureURL(const std::string& name) {
    return sys::URL::fileURLWithPath(corvale::test::fixture("Graphics/" + name).string());
}

std::shared_ptr<NSPasteboard> open(const std::string& name = "general") {
    return std::make_shared<NSPasteboard>(name, std::make_shared<sys::PasteboardStore>(name));
}

using PasteboardToolTest = corvale::test::TempHome;

TEST_F(PasteboardToolTest, ListsItemsTypesSizesAndPixelSizes) {
    auto pasteboard = open();
    pasteboard->clearContents();
    auto image = sys::NSImage::contentsOf(fixtureURL("photo.jpg"));
    ASSERT_TRUE(pasteboard->writeObjects({image, "a caption"}));
    // A type added without data is listed as "(declared, no data)".
    pasteboard->addTypes({"com.example.promised"});

    ToolRun run = tool({"list"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Sizes come from the image itself. Each type name is padded to 28 columns, then one space,
    // then the size right-aligned in 10. For example public.png, at 10 characters, gets 18 padding
    // spaces.
    const std::string jpegSize = std::to_string(image->encodedData().count());
    const std::string pngSize = std::to_string(image->pngData()->count());
    for (const std::string& line : {
             std::string("Pasteboard \"general\": change count 1, 2 items"),
             std::string("Item 1"),
             "public.png" + std::string(28 - 10, ' ') + " " + std::string(10 - pngSize.size(), ' ') + pngSize +
                 " bytes  24 x 16 pixels",
             "public.jpeg" + std::string(28 - 11, ' ') + " " + std::string(10 - jpegSize.size(), ' ') + jpegSize +
                 " bytes  24 x 16 pixels",
             std::string("com.example.promised"),
             std::string("(declared, no data)"),
             std::string("Item 2"),
             std::string("public.utf8-plain-text                9 bytes\n"),
         })
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << run.out;
}

TEST_F(PasteboardToolTest, GetWritesTheExactBytes) {
    auto pasteboard = open();
    pasteboard->clearContents();
    auto image = sys::NSImage::contentsOf(fixtureURL("rgba.png"));
    pasteboard->writeObjects({image});

    // get writes the PNG bytes unchanged to standard output. A type the pasteboard lacks gives
    // status 1, no output, and an error naming the type.
    ToolRun run = tool({"get", "public.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Data::fromString(run.out), image->encodedData());

    ToolRun missing = tool({"get", "public.jpeg"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("holds no data of type \"public.jpeg\""), std::string::npos) << missing.err;
}

TEST_F(PasteboardToolTest, NamedPasteboards) {
    auto find = open("find");
    find->clearContents();
    find->setString("needle");
    EXPECT_EQ(tool({"--name", "find", "get", "public.utf8-plain-text"}).out, "needle");
    EXPECT_EQ(tool({"--name=find", "get", "public.utf8-plain-text"}).out, "needle");
    // Nothing was written to the general pasteboard in this home, so reading it gives status 1.
    EXPECT_EQ(tool({"get", "public.utf8-plain-text"}).status, 1);  // the general one is empty
    EXPECT_NE(tool({"--name", "find", "list"}).out.find("Pasteboard \"find\": change count 1, 1 item\n"),
              std::string::npos);
}

// Errors exit with 2, and --help exits with 0. Every case must print the usage line on one of the
// two streams; the empty message for --help matches any error text.
TEST_F(PasteboardToolTest, UsageErrors) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {{}, 2, "no command given"},
        {{"paste"}, 2, "unknown command paste"},
        {{"get"}, 2, "get needs exactly one type"},
        {{"list", "extra"}, 2, "list takes no arguments"},
        {{"--name"}, 2, "--name needs a pasteboard name"},
        {{"--verbose", "list"}, 2, "unknown option --verbose"},
        {{"--help"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        ToolRun run = tool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE((run.err + run.out).find("usage: corvale-pasteboard"), std::string::npos);
    }
}

TEST_F(PasteboardToolTest, AnUnsafeStoreIsAnError) {
    // A directory link to /tmp is placed at run/corvale-pasteboard in the home. The tool must stop
    // with status 1 and mention a symbolic link.
    std::filesystem::create_directory_symlink("/tmp", home() / "run" / "corvale-pasteboard");
    ToolRun run = tool({"list"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.err;
}

}  // namespace
