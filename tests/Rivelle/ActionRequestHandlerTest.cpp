/*
 * Runs rivelle::ActionRequestHandler in-process against extension requests built from files in the
 * test's home. Each run hands the handler a fresh NSExtensionContext, spins the main run loop
 * until that context ends, and records the outcome, captured standard output, elapsed time and how
 * far the general pasteboard's change count moved. runFiles must raise request_ before file() is
 * called, because file() places every input under a folder named after that counter. The table
 * test checks which requests complete, the next tests check what stays on the pasteboard, and the
 * last sends malformed requests straight through run().
 */
#include "Rivelle/ActionRequestHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "System/AppKit/NSImage.h"
#include "System/AppKit/NSPasteboard.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Extension/NSExtensionContext.h"
#include "System/Foundation/Data.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Copies the named images (and makes the non-images) into the test's home; a name listed
// as "missing.png" is left absent so its provider answers with an error.
class ActionRequestHandlerTest : public corvale::test::TempHome {
protected:
    // Each request gets a folder of its own, so a table of requests can share one home.
    sys::URL file(const std::string& name) {
        // std::filesystem::copy_file fails when the target already exists, so a folder per request
        // keeps a name such as one.png, reused by several table rows, from clashing; the second
        // request writes to input2/.
        const std::string folder = "input" + std::to_string(request_) + "/";
        auto path = home() / folder / name;
        fs::create_directories(path.parent_path());
        // empty.png gets zero bytes, so its name promises an image but it holds none.
        if (name == "notes.txt") writeFile(folder + name, "not an image\n");
        else if (name == "empty.png") writeFile(folder + name, "");
        else if (name != "missing.png") fs::copy_file(corvale::test::fixture("Rivelle/" + name), path);
        // missing.png still yields a URL, one that points at no file.
        return sys::URL::fileURLWithPath(path.string());
    }

    // What one request left behind, gathered by run() for the tests to check.
    struct Run {
        std::optional<sys::NSExtensionContext::Outcome> outcome;
        std::vector<sys::NSItemProviderPtr> attachments;
        // The change-count difference across the run, which the tests count as pasteboard writes.
        int clears = 0;
        std::chrono::steady_clock::duration elapsed{};
        std::string stdoutText;
    };

    Run run(std::vector<sys::NSExtensionItemPtr> items) {
        Run result;
        // The attachments are kept before the items are moved into the context. The three checks
        // let the malformed requests (no items, a null first item, no attachment list) through
        // without a dereference.
        if (!items.empty() && items.front() && items.front()->attachments)
            result.attachments = *items.front()->attachments;
        auto context = std::make_shared<sys::NSExtensionContext>(std::move(items));
        const int before = sys::NSPasteboard::general().changeCount();
        // Capture starts before the handler is built, so anything printed while the request begins
        // is caught.
        testing::internal::CaptureStdout();
        auto start = std::chrono::steady_clock::now();
        rivelle::ActionRequestHandler handler;
        handler.beginRequest(context);
        // Waits at most 30 s. EXPECT rather than ASSERT, so a request that never ends still
        // reports its outcome and output below.
        bool ended = sys::RunLoop::main().runUntil([&] { return context->hasEnded(); }, 30s);
        result.elapsed = std::chrono::steady_clock::now() - start;
        result.stdoutText = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ended) << "the request never ended";
        result.outcome = context->outcome();
        // A difference and not an absolute count, so table rows that share one process-wide
        // pasteboard do not add up.
        result.clears = sys::NSPasteboard::general().changeCount() - before;
        return result;
    }

    // Every provider goes into a single extension item, in the order of the names.
    Run runFiles(const std::vector<std::string>& names) {
        ++request_;
        auto item = std::make_shared<sys::NSExtensionItem>();
        std::vector<sys::NSItemProviderPtr> providers;
        for (const auto& name : names) providers.push_back(sys::NSItemProvider::contentsOf(file(name)));
        item->attachments = providers;
        return run({item});
    }

    int request_ = 0;

    // Code 3072 in NSCocoaErrorDomain is the user-cancelled code that the process test also
    // expects. The ASSERTs leave only this helper, not the calling test.
    static void expectCancelled(const Run& r) {
        ASSERT_TRUE(r.outcome);
        EXPECT_FALSE(r.outcome->completed);
        ASSERT_TRUE(r.outcome->error);
        EXPECT_EQ(r.outcome->error->domain(), sys::NSCocoaErrorDomain);
        EXPECT_EQ(r.outcome->error->code(), 3072);
    }
};

struct Case {
    const char* label;
    std::vector<std::string> files;
    // The expected change-count difference, not a count of images seen.
    bool completes;
    int writes;
    // An upper bound on lines of standard output, checked with EXPECT_LE.
    int messageLines;
};

// For example "an image and a non-image" completes with one write and at most one message line,
// while "only non-images" is cancelled with no write.
const Case kCases[] = {
    {"empty attachment list", {}, false, 0, 0},
    {"one image", {"one.png"}, true, 1, 0},
    {"three images", {"one.png", "two.jpg", "three.gif"}, true, 3, 0},
    {"an image and a non-image", {"one.png", "notes.txt"}, true, 1, 1},
    {"only non-images", {"notes.txt", "empty.png"}, false, 0, 1},
    {"a provider without a file, beside an image", {"missing.png", "two.jpg"}, true, 1, 1},
    {"a provider without a file alone", {"missing.png"}, false, 0, 1},
};

TEST_F(ActionRequestHandlerTest, EndsEachRequestAsItsFilesAllow) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        auto r = runFiles(c.files);
        ASSERT_TRUE(r.outcome);
        EXPECT_EQ(r.outcome->completed, c.completes);
        EXPECT_EQ(r.clears, c.writes);
        if (c.completes) {
            // One returned item carrying the very input providers, in order.
            ASSERT_EQ(r.outcome->returnedItems.size(), 1u);
            ASSERT_TRUE(r.outcome->returnedItems[0]->attachments);
            EXPECT_EQ(*r.outcome->returnedItems[0]->attachments, r.attachments);
        } else {
            expectCancelled(r);
        }
        auto lines = std::count(r.stdoutText.begin(), r.stdoutText.end(), '\n');
        EXPECT_LE(lines, c.messageLines) << r.stdoutText;
    }
}

// A missing file must print exactly one line, and that line must name the file.
TEST_F(ActionRequestHandlerTest, AProviderWithoutAFileSaysWhyOnStandardOutput) {
    auto r = runFiles({"missing.png"});
    EXPECT_NE(r.stdoutText.find("missing.png"), std::string::npos) << r.stdoutText;
    EXPECT_EQ(std::count(r.stdoutText.begin(), r.stdoutText.end(), '\n'), 1);
}

TEST_F(ActionRequestHandlerTest, TheLastWrittenImageStaysAndEveryWriteIsFollowedByAPause) {
    auto r = runFiles({"one.png", "two.jpg", "three.gif"});
    ASSERT_TRUE(r.outcome && r.outcome->completed);
    // Three rounds, each followed by 100 ms: at least 300 ms from begin to completion.
    EXPECT_GE(r.elapsed, 300ms);
    auto png = sys::NSPasteboard::general().dataForType("public.png");
    ASSERT_TRUE(png);
    auto image = sys::NSImage::fromData(*png);
    ASSERT_TRUE(image);
    // Whichever load finished last, the pasteboard holds exactly one of the three images.
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    // The grab is compared by pixel size alone, so a JPEG or GIF stored on the pasteboard in
    // another encoding still matches its source.
    for (auto name : {"one.png", "two.jpg", "three.gif"}) {
        auto source = sys::NSImage::contentsOf(sys::URL::fileURLWithPath(corvale::test::fixture("Rivelle/" + std::string(name)).string()));
        ASSERT_TRUE(source);
        sizes.emplace_back(source->pixelsWide(), source->pixelsHigh());
    }
    EXPECT_NE(std::find(sizes.begin(), sizes.end(),
                        std::make_pair(image->pixelsWide(), image->pixelsHigh())),
              sizes.end());
    // Exactly one pasteboard item, so each write replaced the one before.
    EXPECT_EQ(sys::NSPasteboard::general().pasteboardItems().size(), 1u);
}

TEST_F(ActionRequestHandlerTest, APNGGoesToThePasteboardByteForByte) {
    auto r = runFiles({"one.png"});
    ASSERT_TRUE(r.outcome && r.outcome->completed);
    auto png = sys::NSPasteboard::general().dataForType("public.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, sys::Data::contentsOf(sys::URL::fileURLWithPath(corvale::test::fixture("Rivelle/one.png").string())));
}

// Text set before the run must survive a request that is cancelled.
TEST_F(ActionRequestHandlerTest, ARequestWithoutImagesLeavesThePasteboardAsItWas) {
    auto& pasteboard = sys::NSPasteboard::general();
    pasteboard.clearContents();
    pasteboard.setString("kept");
    auto r = runFiles({"notes.txt", "empty.png"});
    expectCancelled(r);
    EXPECT_EQ(pasteboard.stringForType("public.utf8-plain-text"), "kept");
}

TEST_F(ActionRequestHandlerTest, MalformedRequestsAreCancelledNotLeftHanging) {
    auto noAttachments = std::make_shared<sys::NSExtensionItem>();
    const std::vector<std::pair<const char*, std::vector<sys::NSExtensionItemPtr>>> requests = {
        {"no input items", {}},
        {"first item is not an extension item", {nullptr}},
        {"item without an attachment list", {noAttachments}},
    };
    for (const auto& [label, items] : requests) {
        SCOPED_TRACE(label);
        // run() is called directly, so request_ and the input folders are left untouched.
        auto r = run(items);
        expectCancelled(r);
        EXPECT_EQ(r.clears, 0);
    }
}

}  // namespace
