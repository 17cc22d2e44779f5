/*
 * Checks the cloud-file helpers: telling placeholder names from real files, mapping one to the
 * other, display names, and the ways to download a cloud file. The CloudDrive fixture makes local,
 * quickly fetched, failing, slow and source-less files. Downloads are watched by running the main
 * run loop until a completion fires or a time bound passes. startDownloading reports a null or
 * non-null error and downloadICloudFile reports a bool. Each reports once, on the main queue, or
 * at once on the caller's thread when the download cannot start.
 */
#include "CorvaleKit/foundation/URLCloudExt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Dispatch/RunLoop.h"
#include "tests/support/CloudDrive.h"

namespace {

namespace fs = std::filesystem;
using corvale::test::contentsOf;
using sys::URL;

TEST(URLCloudExtNames, PlaceholderNamesAndRealFiles) {
    struct Case {
        const char* label;
        const char* url;
        bool isPlaceholder;
        const char* realFile;
    };
    // Trace: toRealFileURL drops the first character of the name, then every ".icloud".
    // "..icloud.a.icloud" loses its first dot, leaving ".icloud.a.icloud", and then both marks,
    // giving ".a". The same rule turns "photo.jpg.icloud" into "hoto.jpg" and a plain "a.txt" into
    // ".txt". isICloudFile is true when the mark appears anywhere in the name.
    const Case cases[] = {
        {"hidden placeholder", "file:///d/.a.txt.icloud", true, "file:///d/a.txt"},
        {"mark in the middle", "file:///d/x.icloud.txt", true, "file:///d/.txt"},
        {"plain file", "file:///d/a.txt", false, "file:///d/.txt"},
        {"no leading point", "file:///d/photo.jpg.icloud", true, "file:///d/hoto.jpg"},
        {"blanks and accents", "file:///d/.%C3%A9t%C3%A9%20%C3%A0%20Z.jpg.icloud", true,
         "file:///d/%C3%A9t%C3%A9%20%C3%A0%20Z.jpg"},
        {"mark twice", "file:///d/..icloud.a.icloud", true, "file:///d/.a"},
    };
    for (const auto& c : cases) {
        URL url = *URL::string(c.url);
        EXPECT_EQ(corvale::isICloudFile(url), c.isPlaceholder) << c.label;
        EXPECT_EQ(corvale::toRealFileURL(url).absoluteString(), c.realFile) << c.label;
    }
}

TEST(URLCloudExtNames, DisplayNameRemovesEscapesOrGivesNothing) {
    // The component is already decoded once by the URL; a "%" left in it is decoded again.
    EXPECT_EQ(corvale::displayName(URL::fileURLWithPath("/d/caf%C3%A9.txt")), "café.txt");
    EXPECT_EQ(corvale::displayName(URL::fileURLWithPath("/d/plain name.txt")), "plain name.txt");
    // A "%" with no valid escape after it cannot be decoded, and then the display name is empty.
    EXPECT_EQ(corvale::displayName(URL::fileURLWithPath("/d/100%.txt")), "");
}

// The kinds of file the shared download cases are made from.
enum class Kind { current, quick, failing };


class URLCloudExt : public corvale::test::CloudDrive {
protected:
    static URL fileURL(const fs::path& path) { return URL::fileURLWithPath(path.string()); }
    // Runs the main run loop until done returns true or the bound passes; the result tells which
    // came first.
    static bool runUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration bound) {
        return sys::RunLoop::main().runUntil(done, bound);
    }
    // Returns the path where the real file belongs; the tests check afterwards that it exists
    // exactly when the download succeeded.
    fs::path make(Kind kind, const std::string& name) const {
        switch (kind) {
        case Kind::current: return localFile(name, "here");
        case Kind::quick: return cloudFile(name, "fetched");
        case Kind::failing: return failingCloudFile(name);
        }
        return {};
    }
};

struct DownloadCase {
    const char* label;
    Kind kind;
    const char* name;
    bool succeeds;
};
// Shared by the queried and polled tests, so both download styles face the same three files. One
// has spaces and an accent in a subfolder name.
const DownloadCase downloadCases[] = {
    {"already current", Kind::current, "a.txt", true},
    {"quick", Kind::quick, "dir/b c é.txt", true},
    {"failing", Kind::failing, "broken.txt", false},
};

// Reported later, on the main queue, once: success with the file there, or the error.
TEST_F(URLCloudExt, QueryWatchedDownloads) {
    for (const auto& c : downloadCases) {
        auto real = make(c.kind, c.name);
        // Stays empty until the completion runs; a null error inside means success.
        std::optional<sys::ErrorPtr> result;
        bool onMain = false;
        corvale::startDownloading(fileURL(real), [&](sys::ErrorPtr error) {
            EXPECT_FALSE(result) << c.label << ": completion called twice";
            onMain = sys::DispatchQueue::isMainThread();
            result = error;
        });
        // For these files the completion must not run inside startDownloading itself.
        EXPECT_FALSE(result) << c.label << ": reported before the main loop ran";
        ASSERT_TRUE(runUntil([&] { return result.has_value(); }, std::chrono::seconds(10))) << c.label;
        EXPECT_TRUE(onMain) << c.label;
        EXPECT_EQ(*result == nullptr, c.succeeds) << c.label;
        EXPECT_EQ(fs::exists(real), c.succeeds) << c.label;
    }
}

TEST_F(URLCloudExt, PolledDownloads) {
    for (const auto& c : downloadCases) {
        auto real = make(c.kind, c.name);
        std::optional<bool> result;
        const auto started = std::chrono::steady_clock::now();
        corvale::downloadICloudFile(fileURL(real), [&](bool downloaded) {
            EXPECT_FALSE(result) << c.label << ": completion called twice";
            EXPECT_TRUE(sys::DispatchQueue::isMainThread()) << c.label;
            result = downloaded;
        });
        ASSERT_TRUE(runUntil([&] { return result.has_value(); }, std::chrono::seconds(10))) << c.label;
        // Not before the first tick, even for a file that is local already.
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500)) << c.label;
        EXPECT_EQ(*result, c.succeeds) << c.label;
    }
}

TEST_F(URLCloudExt, AwaitedDownloadsFromTheMainThread) {
    auto quick = cloudFile("q.txt", "fetched");
    // downloadFromiCloudIfNeeded waits on the calling thread and throws sys::Error when the
    // download fails.
    EXPECT_NO_THROW(corvale::downloadFromiCloudIfNeeded(fileURL(quick)));
    EXPECT_EQ(contentsOf(quick), "fetched");
    EXPECT_THROW(corvale::downloadFromiCloudIfNeeded(fileURL(failingCloudFile("f.txt"))), sys::Error);
    // startDownloadICloudFile returns true for a file the provider delivers and false for a
    // failing one.
    EXPECT_TRUE(corvale::startDownloadICloudFile(fileURL(cloudFile("r.txt", "r"))));
    EXPECT_FALSE(corvale::startDownloadICloudFile(fileURL(failingCloudFile("g.txt"))));
}

// A download that cannot start is answered at once, on the caller's thread, with the file
// system's error for the missing provider copy.
TEST_F(URLCloudExt, DownloadsThatCannotStart) {
    auto missing = placeholder("no source.txt");
    sys::ErrorPtr error;
    bool called = false;
    corvale::startDownloading(fileURL(missing), [&](sys::ErrorPtr e) {
        called = true;
        error = e;
    });
    // These pass without running the loop, so the answer came during the call.
    ASSERT_TRUE(called);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), sys::NSFileReadNoSuchFileError);
    std::optional<bool> polled;
    corvale::downloadICloudFile(fileURL(missing), [&](bool ok) { polled = ok; });
    // The polled form likewise answers false during the call.
    EXPECT_EQ(polled, false);
    corvale::downloadICloudFile(fileURL(missing));  // no completion: nothing to call
    try {
        corvale::downloadFromiCloudIfNeeded(fileURL(missing));
        ADD_FAILURE() << "no error thrown";
    } catch (const sys::Error& thrown) {
        EXPECT_EQ(thrown.code(), sys::NSFileReadNoSuchFileError);
    }
    // An ordinary file written through writeFile also gives false.
    EXPECT_FALSE(corvale::startDownloadICloudFile(fileURL(writeFile("outside.txt", "x"))));
}

// A download the provider keeps under way is not reported within a bound; once the provider
// delivers, it is, with the whole file.
TEST_F(URLCloudExt, SlowAndUnfinishedDownloads) {
    auto byQuery = slowCloudFile("slow one.bin");
    auto byPolling = slowCloudFile("slow two.bin");
    std::optional<sys::ErrorPtr> queried;
    std::optional<bool> polled;
    corvale::startDownloading(fileURL(byQuery), [&](sys::ErrorPtr error) { queried = error; });
    corvale::downloadICloudFile(fileURL(byPolling), [&](bool ok) { polled = ok; });
    // Neither completion fires within 1.5 seconds while the provider holds the content back.
    EXPECT_FALSE(runUntil([&] { return queried || polled; }, std::chrono::milliseconds(1500)));

    // Content arrives from another thread while the main loop keeps running, so completions can be
    // delivered as soon as the files are fed.
    std::thread provider([&] {
        feed("slow one.bin", std::string(300000, 'a'));
        feed("slow two.bin", "two");
    });
    ASSERT_TRUE(runUntil([&] { return queried && polled; }, std::chrono::seconds(10)));
    // Joined only after both reports, before the sizes are read.
    provider.join();
    EXPECT_EQ(*queried, nullptr);
    EXPECT_EQ(*polled, true);
    // All 300000 bytes are there, not a partial file.
    EXPECT_EQ(fs::file_size(byQuery), 300000u);
    EXPECT_EQ(contentsOf(byPolling), "two");
}

}  // namespace
