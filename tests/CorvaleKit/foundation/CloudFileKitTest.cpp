/*
 * Tests the cloud folder helpers over a test drive that holds placeholder files, local files, and
 * placeholders whose download fails. Listing gathers placeholders folder after folder, nested ones
 * included, and leaves no folder's security-scoped access open. A folder that cannot be entered
 * empties the result. Downloading reports a start per file and a completion with the fraction
 * done, on the calling thread, and replaces each fetched placeholder with the real file.
 */
#include "CorvaleKit/foundation/CloudFileKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Foundation/URLBookmark.h"
#include "tests/support/CloudDrive.h"

namespace {

namespace fs = std::filesystem;
using corvale::CloudFileKit;
using corvale::test::contentsOf;
using sys::URL;

class CloudFileKitTest : public corvale::test::CloudDrive {
protected:
    URL folder(const std::string& relative) const {
        fs::create_directories(drive() / relative);
        return URL::fileURLWithPath((drive() / relative).string(), true);
    }
    // An https URL, which the helpers cannot enter as a folder and answer with a can't access
    // line.
    static URL unreachable() { return *URL::string("https://example.com/shared/"); }

    struct Event {
        std::string what;  // "start <name>" or "complete <ok>"
        // -1 marks a start event, which carries no fraction.
        float fraction = -1;
        bool onMain = false;
    };
    // Runs the folder download in a task of its own while the main loop runs, as a caller's
    // asynchronous task would; the printed lines are kept.
    std::vector<Event> download(const std::vector<URL>& folders) {
        std::vector<Event> events;
        // Set by the task thread and polled by the main loop, hence atomic.
        std::atomic<bool> finished{false};
        testing::internal::CaptureStdout();
        // The download runs on its own thread so the main loop can keep running while the test
        // waits. runUntil returns once finished is set, and the thread is joined before events is
        // read.
        std::thread task([&] {
            CloudFileKit::downloadICloudFileFolder(
                folders,
                [&](const std::string& name) {
                    events.push_back({"start " + name, -1, sys::DispatchQueue::isMainThread()});
                },
                [&](bool ok, float fraction) {
                    events.push_back({std::string("complete ") + (ok ? "ok" : "failed"), fraction,
                                      sys::DispatchQueue::isMainThread()});
                });
            finished = true;
        });
        EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return finished.load(); }, std::chrono::seconds(30)));
        task.join();
        // Output is captured across the whole run for the tests that check the can't access lines.
        printed = testing::internal::GetCapturedStdout();
        return events;
    }
    std::string printed;
};

TEST_F(CloudFileKitTest, ListsPlaceholdersFolderAfterFolder) {
    auto trip = folder("Trip 2024");
    auto misc = folder("Misc");
    cloudFile("Trip 2024/día uno.jpg", "1");
    cloudFile("Trip 2024/deep/b c.txt", "2");
    localFile("Trip 2024/already.txt", "local");
    cloudFile("Misc/ü.txt", "3");
    auto found = CloudFileKit::getFoldersICloudFiles({trip, misc});
    std::vector<std::string> names;
    for (const auto& url : found) names.push_back(fs::relative(url.path(), drive()).string());
    // Placeholders are named with a leading dot and an .icloud suffix, and names keep their
    // non-ASCII characters. The local file is not listed.
    EXPECT_EQ(names, (std::vector<std::string>{"Trip 2024/.día uno.jpg.icloud",
                                                "Trip 2024/deep/.b c.txt.icloud", "Misc/.ü.txt.icloud"}));
    // Access to each folder is balanced: the count is back to zero after listing.
    EXPECT_EQ(sys::securityScopedAccessCount(trip), 0);
    EXPECT_EQ(sys::securityScopedAccessCount(misc), 0);
    // A folder that does not exist has no enumerator and adds nothing.
    EXPECT_EQ(CloudFileKit::getFoldersICloudFiles({URL::fileURLWithPath((drive() / "none").string(), true)}).size(), 0u);
}

TEST_F(CloudFileKitTest, AFolderThatCannotBeEnteredEmptiesTheList) {
    auto trip = folder("Trip");
    cloudFile("Trip/a.txt", "a");
    testing::internal::CaptureStdout();
    auto found = CloudFileKit::getFoldersICloudFiles({trip, unreachable()});
    // One line is printed for the folder that cannot be entered, and the placeholders already
    // found in the reachable folder are dropped as well.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't access\n");
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(sys::securityScopedAccessCount(trip), 0);
}

TEST_F(CloudFileKitTest, ThreePlaceholdersInTwoFoldersReportThirds) {
    auto trip = folder("Trip 2024");
    auto misc = folder("Misc");
    cloudFile("Trip 2024/día uno.jpg", "first");
    failingCloudFile("Trip 2024/deep/b c.txt");
    cloudFile("Misc/ü.txt", "third");
    auto events = download({trip, misc});
    ASSERT_EQ(events.size(), 6u);
    const std::vector<std::string> order{"start día uno.jpg", "complete ok", "start b c.txt",
                                         "complete failed", "start ü.txt", "complete ok"};
    // Three placeholders across two folders, so each completion adds a third: 1/3, 2/3, then 1,
    // the failed download included.
    const float fractions[] = {1.0f / 3, 2.0f / 3, 1.0f};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].what, order[i]) << i;
        EXPECT_FALSE(events[i].onMain) << "callbacks stay in the caller's task: " << i;
        // Odd indexes are the completions, and i / 2 picks each one's expected fraction.
        if (i % 2 == 1) {
            EXPECT_FLOAT_EQ(events[i].fraction, fractions[i / 2]) << i;
        }
    }
    EXPECT_EQ(contentsOf(drive() / "Trip 2024/día uno.jpg"), "first");
    EXPECT_EQ(contentsOf(drive() / "Misc/ü.txt"), "third");
    // The failed placeholder leaves no real file behind.
    EXPECT_FALSE(fs::exists(drive() / "Trip 2024/deep/b c.txt"));
    EXPECT_EQ(printed, "");
}

TEST_F(CloudFileKitTest, NoPlaceholdersNoCallbacks) {
    auto empty = folder("Empty");
    localFile("Empty/local.txt", "here");
    EXPECT_TRUE(download({empty}).empty());
}

// The count comes out empty when a later folder cannot be entered, while the earlier folder
// is still downloaded: its share is the whole, never a division by zero.
TEST_F(CloudFileKitTest, ShareStaysWithinTheWholeWhenTheCountFallsShort) {
    auto trip = folder("Trip");
    cloudFile("Trip/a.txt", "a");
    auto events = download({trip, unreachable()});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].what, "complete ok");
    EXPECT_FLOAT_EQ(events[1].fraction, 1.0f);
    EXPECT_EQ(printed, "can't access\ncan't access\n");
    // Access to the reachable folder is released here as well, even though the later folder
    // failed.
    EXPECT_EQ(sys::securityScopedAccessCount(trip), 0);
}

}  // namespace
