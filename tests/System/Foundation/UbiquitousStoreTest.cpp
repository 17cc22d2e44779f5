/*
 * Tests a store that models cloud-drive items. A file that is not yet downloaded exists on the
 * drive only as a dot-prefixed placeholder, and downloading replaces it with the provider's copy.
 * The CloudDrive fixture supplies drive and provider folders and files that are ready, slow (held
 * back until feed supplies them) or failing. The helpers read an item's downloading status through
 * UbiquitousStore::shared and start downloads through FileManager. Later tests check how that
 * state shows through resource values, thrown errors and a metadata query whose notifications
 * arrive on the main run loop.
 */
#include "System/Foundation/UbiquitousStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "System/Dispatch/RunLoop.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/NSMetadataQuery.h"
#include "System/Foundation/NotificationCenter.h"
#include "System/Foundation/URLResourceValues.h"
#include "tests/support/CloudDrive.h"
#include "tests/support/Eventually.h"

namespace {

namespace fs = std::filesystem;
using corvale::test::contentsOf;
using corvale::test::eventually;
using sys::UbiquitousStore;
using sys::URL;

class UbiquitousStoreTest : public corvale::test::CloudDrive {
protected:
    // A missing item state maps to nullopt, so a caller can tell an item the store does not track
    // from one that has a status.
    static std::optional<std::string> status(const fs::path& path) {
        auto state = UbiquitousStore::shared().itemState(path.string());
        return state ? std::optional(state->downloadingStatus) : std::nullopt;
    }
    static bool isCurrent(const fs::path& path) {
        return status(path) == sys::NSURLUbiquitousItemDownloadingStatusCurrent;
    }
    static void download(const fs::path& path) {
        sys::FileManager::defaultManager().startDownloadingUbiquitousItem(URL::fileURLWithPath(path.string()));
    }
};

// placeholderPath keeps the folder, puts a dot before the file name and appends the fixed suffix.
// A name that already starts with a dot gets a second one (.hidden becomes ..hidden plus the
// suffix). realPath is the exact inverse and returns nullopt for any name not shaped that way: no
// leading dot, no suffix, nothing between the two, or the suffix not at the end.
TEST(UbiquitousStoreNames, PlaceholderNamingRule) {
    struct Case {
        const char* real;
        const char* placeholder;
    };
    const Case cases[] = {
        {"/d/a.txt", "/d/.a.txt.icloud"},
        {"/d/sub/two words é.jpg", "/d/sub/.two words é.jpg.icloud"},
        {"/d/.hidden", "/d/..hidden.icloud"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UbiquitousStore::placeholderPath(c.real), c.placeholder) << c.real;
        EXPECT_EQ(UbiquitousStore::realPath(c.placeholder), c.real) << c.placeholder;
    }
    for (const char* notPlaceholder : {"/d/a.txt", "/d/a.txt.icloud", "/d/.icloud", "/d/.a.icloud.txt"})
        EXPECT_EQ(UbiquitousStore::realPath(notPlaceholder), std::nullopt) << notPlaceholder;
}

TEST_F(UbiquitousStoreTest, DownloadReplacesThePlaceholderWithTheProviderCopy) {
    // cloudFile leaves only the placeholder on the drive, so the status starts as not downloaded.
    // The non-ASCII folder and file names check that paths pass through unchanged.
    auto real = cloudFile("Photos 2024/Été à Zürich.txt", "summer");
    EXPECT_EQ(status(real), sys::NSURLUbiquitousItemDownloadingStatusNotDownloaded);
    download(real);
    // Downloads finish asynchronously, so the test polls with eventually instead of checking at
    // once.
    ASSERT_TRUE(eventually([&] { return isCurrent(real); }));
    EXPECT_EQ(contentsOf(real), "summer");
    EXPECT_FALSE(fs::exists(UbiquitousStore::placeholderPath(real.string())));
    // A local file needs nothing more; asking again is no error.
    EXPECT_NO_THROW(download(real));
    // The placeholder's own path names the same item.
    EXPECT_TRUE(isCurrent(UbiquitousStore::placeholderPath(real.string())));
}

// slowCloudFile holds the provider data back until feed supplies it. Until then the status stays
// not downloaded, and a second download request must not start another copy.
TEST_F(UbiquitousStoreTest, ADownloadUnderWayIsNotCurrentAndLeavesNoPartialFile) {
    auto real = slowCloudFile("big.bin");
    download(real);
    EXPECT_EQ(status(real), sys::NSURLUbiquitousItemDownloadingStatusNotDownloaded);
    download(real);  // a second request joins the first
    std::thread feeder([&] { feed("big.bin", std::string(1 << 20, 'x')); });
    feeder.join();
    ASSERT_TRUE(eventually([&] { return isCurrent(real); }));
    // 1u << 20 is 1,048,576, the exact number of bytes fed, so a short copy would fail here.
    EXPECT_EQ(fs::file_size(real), 1u << 20);
    // Only the file itself is left in its folder: no temporary copy, no placeholder.
    EXPECT_EQ(std::distance(fs::directory_iterator(drive()), fs::directory_iterator()), 1);
}

// A read that fails during the download is not thrown to the caller. The item state records it as
// downloadingError, and resourceValues reports that error alongside a status that stays not
// downloaded.
TEST_F(UbiquitousStoreTest, AFailedReadIsKeptAsTheItemsDownloadingError) {
    auto real = failingCloudFile("broken.txt");
    download(real);
    ASSERT_TRUE(eventually([&] {
        auto state = UbiquitousStore::shared().itemState(real.string());
        return state && state->downloadingError;
    }));
    auto values = sys::resourceValues(URL::fileURLWithPath(real.string()),
                                      {sys::URLResourceKey::ubiquitousItemDownloadingStatusKey,
                                       sys::URLResourceKey::ubiquitousItemDownloadingErrorKey});
    EXPECT_EQ(values.ubiquitousItemDownloadingStatus, sys::NSURLUbiquitousItemDownloadingStatusNotDownloaded);
    ASSERT_TRUE(values.ubiquitousItemDownloadingError);
    // The read failed midway: the error names the provider copy, and the drive holds the
    // placeholder alone, no partial file.
    EXPECT_EQ(values.ubiquitousItemDownloadingError->domain(), sys::NSCocoaErrorDomain);
    EXPECT_EQ(values.ubiquitousItemDownloadingError->userInfo().at(sys::NSFilePathErrorKey),
              (provider() / "broken.txt").string());
    std::vector<std::string> left;
    // The names are collected so that any temporary or partial file left in the drive folder would
    // show up in the comparison.
    for (const auto& entry : fs::directory_iterator(drive())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{".broken.txt.icloud"});
}

// Failures that can be seen before copying starts throw at once. A placeholder whose provider copy
// is missing raises a no-such-file read error naming the provider path. A drive path with nothing
// at it, a file outside the drive and a non-file URL throw as well.
TEST_F(UbiquitousStoreTest, DownloadsThatCannotStartThrowTheFileSystemsError) {
    auto missingSource = placeholder("gone.txt");  // the provider has no copy
    try {
        download(missingSource);
        FAIL() << "a placeholder without a provider copy started";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.code(), sys::NSFileReadNoSuchFileError);
        EXPECT_EQ(error.userInfo().at(sys::NSFilePathErrorKey), (provider() / "gone.txt").string());
    }
    EXPECT_THROW(download(drive() / "nothing here.txt"), sys::Error);
    auto outside = writeFile("Documents/local.txt", "mine");
    EXPECT_THROW(download(outside), sys::Error);
    // A refused file outside the drive gets no item state at all.
    EXPECT_EQ(status(outside), std::nullopt);
    EXPECT_THROW(sys::FileManager::defaultManager().startDownloadingUbiquitousItem(*URL::string("https://example.com/a.txt")),
                 sys::Error);
    // Outside the drive a file has no downloading status; a missing one has no values at all.
    auto values = sys::resourceValues(URL::fileURLWithPath(outside.string()),
                                      {sys::URLResourceKey::ubiquitousItemDownloadingStatusKey});
    EXPECT_EQ(values.ubiquitousItemDownloadingStatus, std::nullopt);
    EXPECT_THROW(sys::resourceValues(URL::fileURLWithPath((home() / "none").string()),
                                     {sys::URLResourceKey::ubiquitousItemDownloadingStatusKey}),
                 sys::Error);
}

// The query's notifications in order, with the status its results held at each.
TEST_F(UbiquitousStoreTest, MetadataQueryGathersThenFollowsTheDownload) {
    // The query covers the ubiquitous documents scope and matches a single path. The observer is
    // added with an empty name and hears each notification the query posts, recording it with the
    // status of the first result at that moment.
    auto real = slowCloudFile("notes.txt");
    auto query = sys::NSMetadataQuery::make();
    query->setSearchScopes({sys::NSMetadataQueryUbiquitousDocumentsScope});
    query->setPredicate(sys::NSPredicate("%K = %@", sys::NSMetadataItemPathKey, real.string()));
    std::vector<std::string> seen;
    auto& center = sys::NotificationCenter::defaultCenter();
    auto observer = center.addObserver("", query.get(), std::nullopt, [&](const sys::Notification& n) {
        auto results = query->results();
        std::string status = "none";
        if (!results.empty()) {
            auto value = results.front().value(sys::NSMetadataUbiquitousItemDownloadingStatusKey);
            if (auto* text = std::get_if<std::string>(&value))
                status = *text == sys::NSMetadataUbiquitousItemDownloadingStatusCurrent ? "current" : "not";
        }
        seen.push_back(n.name + " " + status);
    });
    ASSERT_TRUE(query->start());
    // A second start on a running query returns false.
    EXPECT_FALSE(query->start());
    auto& loop = sys::RunLoop::main();
    // Notifications are delivered through the main run loop, so the test has to spin it. runUntil
    // reports whether the condition became true within the limit.
    ASSERT_TRUE(loop.runUntil([&] { return seen.size() == 2; }, std::chrono::seconds(5)));
    // Gathering starts with no results and finishes holding the placeholder item, which is not yet
    // downloaded.
    EXPECT_EQ(seen, (std::vector<std::string>{"NSMetadataQueryDidStartGatheringNotification none",
                                               "NSMetadataQueryDidFinishGatheringNotification not"}));
    download(real);
    std::thread feeder([&] { feed("notes.txt", "done"); });
    // Intermediate updates may arrive before the download completes, so the wait is for the last
    // entry to read current.
    ASSERT_TRUE(loop.runUntil([&] { return !seen.empty() && seen.back().ends_with("current"); },
                              std::chrono::seconds(10)));
    feeder.join();
    EXPECT_EQ(seen.back(), "NSMetadataQueryDidUpdateNotification current");
    // The query is stopped and the observer removed here because its lambda captures locals by
    // reference.
    query->stop();
    center.removeObserver(observer);
}

// Without the ubiquitous documents scope the query still gathers and finishes, but it finds
// nothing, even for a path that exists on the drive.
TEST_F(UbiquitousStoreTest, MetadataQueryWithoutAUbiquitousScopeFindsNothing) {
    auto real = cloudFile("a.txt", "a");
    auto query = sys::NSMetadataQuery::make();
    query->setPredicate(sys::NSPredicate("%K == %@", sys::NSMetadataItemPathKey, real.string()));
    bool finished = false;
    auto observer = sys::NotificationCenter::defaultCenter().addObserver(
        sys::NSMetadataQueryDidFinishGatheringNotification, query.get(), std::nullopt,
        [&](const sys::Notification&) { finished = true; });
    ASSERT_TRUE(query->start());
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return finished; }, std::chrono::seconds(5)));
    EXPECT_TRUE(query->results().empty());
    sys::NotificationCenter::defaultCenter().removeObserver(observer);
}

}  // namespace
