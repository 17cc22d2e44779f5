/*
 * Drives PhotoTask end to end. Files are picked through a PHPickerViewController that the
 * fixture's responder answers, and the results go to a new task. The test then runs the main loop
 * until the delegate's finished report has arrived and the task has been released. Reports records
 * every progress value, the copied URLs, the folder and whether any callback ran off the main
 * thread. The cases cover a file removed after picking, two hundred items, a provider with no
 * types, duplicate names, a folder that cannot be made and an empty pick.
 */
#include "CorvaleKit/platform/PhotoTask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/FileManager.h"
#include "System/Services/PHPickerViewController.h"
#include "tests/CorvaleKit/KitFixture.h"

namespace {

namespace fs = std::filesystem;
using corvale::PhotoTask;

// What the delegate heard, and on which thread.
struct Reports : corvale::PhotoTaskDelegate {
    std::vector<float> progress;
    int finishedCount = 0;
    std::vector<sys::URL> urls;
    std::optional<sys::URL> folder;
    bool offMain = false;

    void photoTaskProgress(float p) override {
        // Latches true on the first callback heard off the main thread and is never reset.
        offMain |= !sys::DispatchQueue::isMainThread();
        progress.push_back(p);
    }
    void photoTaskFinished(const std::vector<sys::URL>& u, const sys::URL& f) override {
        offMain |= !sys::DispatchQueue::isMainThread();
        ++finishedCount;
        urls = u;
        folder = f;
    }
};

// Collects what the picker hands over.
struct PickerDelegate : sys::PHPickerViewControllerDelegate {
    std::optional<std::vector<sys::PHPickerResult>> results;
    // Stays empty until the picker answers, which the tests wait for.
    void picker(sys::PHPickerViewController&, const std::vector<sys::PHPickerResult>& r) override { results = r; }
};

class PhotoTaskTest : public corvale::test::KitFixture {
protected:
    sys::URL documents() const {
        // The first documents directory; imports are expected under its TMP folder.
        return sys::FileManager::defaultManager().urls(sys::SearchPathDirectory::documentDirectory).front();
    }
    sys::URL file(const std::string& relative, const std::string& contents) const {
        // Writes the file through the fixture and returns its file URL.
        return sys::URL::fileURLWithPath(writeFile(relative, contents).string());
    }
    // Starts a task over the results and waits, with a bound, for its final report and its
    // release.
    std::shared_ptr<Reports> run(std::vector<sys::PHPickerResult> results) {
        auto reports = std::make_shared<Reports>();
        // Weak, so the test can see when the task has been freed without keeping it alive.
        std::weak_ptr<PhotoTask> released;
        {
            // The only strong reference the test holds lives in this block, so after it the task
            // lives on only through whatever holds it while it runs.
            auto task = std::make_shared<PhotoTask>(std::move(results));
            task->setDelegate(reports);
            released = task;
            task->start();
        }
        // Waiting for both conditions catches a task that reported but is still held, as well as
        // one freed before reporting.
        EXPECT_TRUE(runMainLoopUntil([&] { return reports->finishedCount > 0 && released.expired(); }));
        // Lets callbacks queued after the report run before the checks, so a second report would
        // be counted.
        settleMainQueue();
        return reports;
    }
    // The dated folder's name: start time, then the count.
    static bool isImportFolder(const sys::URL& folder, std::size_t count) {
        // Eight digits, a dash, six digits, then -FS and the item count; three items give a name
        // ending in -FS3.
        return std::regex_match(folder.lastPathComponent(),
                                std::regex(R"(\d{8}-\d{6}-FS)" + std::to_string(count)));
    }
};

TEST_F(PhotoTaskTest, PickedFilesAreCopiedIntoADatedFolderAndAnUnreadableOneCountsAsFailed) {
    const auto beach = file("Pictures/beach.jpg", "beach bytes");
    const auto gone = file("Pictures/gone.png", "gone");
    // 20 << 20 is 20 * 1,048,576 = 20,971,520 bytes.
    const auto cat = file("Pictures/cat.png", std::string(20 << 20, 'c'));  // big enough to report progress
    // The answer the picker's panel will get: all three paths.
    responder().answerPanel({1, {beach.path(), gone.path(), cat.path()}});

    auto picker = std::make_shared<sys::PHPickerViewController>(sys::PHPickerConfiguration{0, sys::PHPickerFilter::images});
    auto picked = std::make_shared<PickerDelegate>();
    picker->delegate = picked;
    picker->present();
    ASSERT_TRUE(runMainLoopUntil([&] { return picked->results.has_value(); }));
    ASSERT_EQ(picked->results->size(), 3u);
    ASSERT_EQ(responder().panels().size(), 1u);
    EXPECT_TRUE(responder().panels().front().allowsMultipleSelection);
    fs::remove(gone.path());  // between the pick and the load: unreadable now

    auto reports = run(*picked->results);
    EXPECT_EQ(reports->finishedCount, 1);
    EXPECT_FALSE(reports->offMain);
    ASSERT_TRUE(reports->folder);
    // The folder name counts all three picked items, the failed one included.
    EXPECT_TRUE(isImportFolder(*reports->folder, 3)) << reports->folder->path();
    EXPECT_EQ(reports->folder->deletingLastPathComponent().path(), documents().appendingPathComponent("TMP").path());
    // gone.png could not be read, so only two copies are reported.
    ASSERT_EQ(reports->urls.size(), 2u);
    std::set<std::string> names;
    for (const auto& url : reports->urls) {
        EXPECT_EQ(url.deletingLastPathComponent().path(), reports->folder->path());
        names.insert(url.lastPathComponent());
    }
    EXPECT_EQ(names, (std::set<std::string>{"beach.jpg", "cat.png"}));
    EXPECT_EQ(fs::file_size(reports->folder->appendingPathComponent("cat.png").path()), std::size_t{20} << 20);
    EXPECT_EQ(sys::FileManager::defaultManager().contents(reports->folder->appendingPathComponent("beach.jpg").path())->string(),
              "beach bytes");
    ASSERT_FALSE(reports->progress.empty());
    // Every progress value must lie between 0 and 1 inclusive.
    for (float p : reports->progress) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
}

TEST_F(PhotoTaskTest, TwoHundredPickedFilesAreAllCopiedAndReportedOnce) {
    // Far more loads than the pool has threads, each handing its copy to the task's queue
    // while the others wait for it.
    constexpr int count = 200;
    std::vector<std::string> paths;
    std::set<std::string> expected;
    // Distinct names give one file each, so the reported set must match exactly.
    for (int i = 0; i < count; ++i) {
        const std::string name = "photo-" + std::to_string(i) + ".png";
        paths.push_back(file("Pictures/" + name, "ten bytes!").path());
        expected.insert(name);
    }
    responder().answerPanel({1, paths});
    auto picker = std::make_shared<sys::PHPickerViewController>(sys::PHPickerConfiguration{0, sys::PHPickerFilter::images});
    auto picked = std::make_shared<PickerDelegate>();
    picker->delegate = picked;
    picker->present();
    ASSERT_TRUE(runMainLoopUntil([&] { return picked->results.has_value(); }));
    ASSERT_EQ(picked->results->size(), std::size_t{count});

    auto reports = run(*picked->results);
    EXPECT_EQ(reports->finishedCount, 1);
    ASSERT_TRUE(reports->folder);
    EXPECT_TRUE(isImportFolder(*reports->folder, count));
    std::set<std::string> names;
    for (const auto& url : reports->urls) names.insert(url.lastPathComponent());
    EXPECT_EQ(reports->urls.size(), std::size_t{count});
    EXPECT_EQ(names, expected);
    for (const auto& name : expected) {
        EXPECT_EQ(fs::file_size(reports->folder->appendingPathComponent(name).path()), 10u) << name;
    }
}

TEST_F(PhotoTaskTest, ItemsThatCannotBeLoadedCountAsFailedAndNamesTwiceAreCopiedOnce) {
    const auto a = file("one/a.png", "first");
    const auto b = file("two/b.png", "second");
    const auto sameName = file("three/a.png", "third");
    struct Row {
        const char* label;
        std::vector<sys::URL> files;
        bool withEmptyProvider;
        std::vector<std::string> names;  // of the copies reported, sorted
    };
    const Row rows[] = {
        {"a provider without types", {a, b}, true, {"a.png", "b.png"}},
        {"two files named alike", {a, sameName}, false, {"a.png", "a.png"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto results = sys::PHPickerViewController::results(row.files);
        // Inserts a provider with no types between a and b; it loads nothing and counts as failed.
        if (row.withEmptyProvider) results.insert(results.begin() + 1, {sys::NSItemProvider::empty(), std::nullopt});
        auto reports = run(results);
        EXPECT_EQ(reports->finishedCount, 1);
        ASSERT_TRUE(reports->folder);
        // The folder's count covers every result, the empty provider included: 3 for the first row
        // and 2 for the second.
        EXPECT_TRUE(isImportFolder(*reports->folder, results.size()));
        std::vector<std::string> names;
        for (const auto& url : reports->urls) names.push_back(url.lastPathComponent());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, row.names);
        // A name picked twice leaves one file: the later copy replaced the first.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(reports->folder->path())) ++files;
        // Files on disk equal distinct names: 2 for a.png and b.png, but 1 for a.png twice.
        EXPECT_EQ(files, std::set<std::string>(names.begin(), names.end()).size());
        fs::remove_all(documents().appendingPathComponent("TMP").path());  // the next row may start in the same second
    }
}

TEST_F(PhotoTaskTest, WhenTheFolderCannotBeMadeEveryItemFailsAndTheReportStillComes) {
    // The documents folder has to exist before a plain file can be written where TMP would go.
    fs::create_directories(documents().path());
    // A file named TMP stands where the folder must be, so the dated folder cannot be made beneath
    // it.
    std::ofstream(documents().appendingPathComponent("TMP").path()) << "a file where the folder goes";
    auto reports = run(sys::PHPickerViewController::results({file("Pictures/x.png", "x")}));
    EXPECT_EQ(reports->finishedCount, 1);
    EXPECT_TRUE(reports->urls.empty());
    ASSERT_TRUE(reports->folder);
    EXPECT_TRUE(isImportFolder(*reports->folder, 1));
    // The folder is named and reported but never made on disk.
    EXPECT_FALSE(fs::exists(reports->folder->path()));
}

TEST_F(PhotoTaskTest, AnEmptyPickMakesTheFolderAndNeverReports) {
    auto reports = std::make_shared<Reports>();
    auto task = std::make_shared<PhotoTask>(std::vector<sys::PHPickerResult>{});
    task->setDelegate(reports);
    task->start();
    // With no report coming, isFinished is the only thing to wait for.
    ASSERT_TRUE(runMainLoopUntil([&] { return task->isFinished(); }));
    settleMainQueue();  // whatever the thread queued has run by now
    EXPECT_EQ(reports->finishedCount, 0);
    EXPECT_TRUE(reports->progress.empty());
    std::size_t folders = 0;
    // Exactly one dated folder, counted 0, is expected under TMP.
    for (const auto& entry : fs::directory_iterator(documents().appendingPathComponent("TMP").path())) {
        EXPECT_TRUE(isImportFolder(sys::URL::fileURLWithPath(entry.path().string()), 0));
        ++folders;
    }
    EXPECT_EQ(folders, 1u);
}

}  // namespace
