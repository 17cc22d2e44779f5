/*
 * Exercises a pasteboard kept in a folder on disk and shared between processes. Each open() builds
 * its own store object, and forked children write or read, so whatever one side sees of the other
 * must have reached the folder's manifest, lock and item files. The cases cover change counts
 * raised by clears, types declared ahead of data, writing rights held by the last object to clear,
 * contents that outlive their writer, readers racing a writer, removal of replaced files, and
 * refusal of linked, shared, foreign or damaged store entries. Each test runs in a temporary home
 * whose store root() inspects and alters directly.
 */
#include "System/AppKit/NSPasteboard.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "System/AppKit/NSImage.h"
#include "System/AppKit/PasteboardStore.h"
#include "System/Foundation/URL.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;
using sys::Data;
using sys::NSPasteboard;
using sys::NSPasteboardItem;
using sys::PasteboardStore;

// The plain-text type; NSPasteboardType::string reads the same entry, as TextAndDeclaredTypes
// checks.
constexpr const char* kText = "public.utf8-plain-text";

// A pasteboard object of its own, as another process would have.
std::shared_ptr<NSPasteboard> open(const std::string& name = "general") {
    // A fresh store per call, so comparing two opens shows only what one of them put in the
    // folder.
    return std::make_shared<NSPasteboard>(name, std::make_shared<PasteboardStore>(name));
}

sys::URL fixtureURL(const std::string& name) {
    return sys::URL::fileURLWithPath(corvale::test::fixture("Graphics/" + name).string());
}

Data fixtureData(const std::string& name) { return Data::contentsOf(fixtureURL(name)); }

// Runs `body` in a child process and returns its exit status.
template <class F>
int inChildProcess(F body) {
    pid_t pid = fork();
    if (pid == 0) {
        int status = 1;
        try {
            // A throw leaves status at 1, so an exception in the body reads as failure.
            status = body();
        } catch (...) {
        }
        // _exit skips static destructors and atexit handlers, so the child neither tears down the
        // copied test framework nor flushes the parent's buffers a second time.
        _exit(status);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, such as the alarm in the FIFO test, reports 128, which no body
    // here returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

class NSPasteboardTest : public corvale::test::TempHome {
protected:
    // Where the store sits for these tests; cases read, remove and plant files here directly.
    fs::path root() const { return home() / "run" / "corvale-pasteboard"; }
};

TEST_F(NSPasteboardTest, AnImageOffersPngAndItsOwnBytes) {
    auto& pasteboard = NSPasteboard::general();
    const int count = pasteboard.clearContents();
    // Only a positive count is required of the general pasteboard's clear, not a particular value.
    EXPECT_GT(count, 0);
    auto image = sys::NSImage::contentsOf(fixtureURL("photo.jpg"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(pasteboard.writeObjects({image}));

    // PNG comes first, then the photo's own type, in the order the image lists them.
    EXPECT_EQ(pasteboard.types(), (std::vector<std::string>{"public.png", "public.jpeg"}));
    EXPECT_EQ(pasteboard.dataForType("public.jpeg"), fixtureData("photo.jpg"));
    EXPECT_EQ(pasteboard.dataForType("public.png"), *image->pngData());
    // The write left the count at the value the clear returned.
    EXPECT_EQ(pasteboard.changeCount(), count);
    EXPECT_FALSE(pasteboard.lastError());

    // A PNG goes on as it is, byte for byte, once.
    pasteboard.clearContents();
    EXPECT_TRUE(pasteboard.writeObjects({sys::NSImage::contentsOf(fixtureURL("rgba.png"))}));
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{"public.png"});
    EXPECT_EQ(pasteboard.dataForType("public.png"), fixtureData("rgba.png"));
    EXPECT_FALSE(pasteboard.dataForType("public.jpeg"));
}

TEST_F(NSPasteboardTest, ClearingEmptiesAndCountsUp) {
    auto pasteboard = open();
    EXPECT_EQ(pasteboard->changeCount(), 0);
    EXPECT_TRUE(pasteboard->pasteboardItems().empty());
    // A fresh store starts at 0 and its first clear makes 1; declareTypes below counts as a clear
    // as well, giving 3.
    EXPECT_EQ(pasteboard->clearContents(), 1);
    EXPECT_TRUE(pasteboard->writeObjects({"one", "two"}));
    EXPECT_EQ(pasteboard->pasteboardItems().size(), 2u);
    EXPECT_EQ(pasteboard->changeCount(), 1);  // writes do not count, clears do
    EXPECT_EQ(pasteboard->clearContents(), 2);
    EXPECT_TRUE(pasteboard->pasteboardItems().empty());
    EXPECT_EQ(pasteboard->declareTypes({kText}), 3);
}

TEST_F(NSPasteboardTest, TextAndDeclaredTypes) {
    auto pasteboard = open();
    pasteboard->clearContents();
    EXPECT_TRUE(pasteboard->writeObjects({"hello"}));
    EXPECT_EQ(pasteboard->stringForType(kText), "hello");
    EXPECT_EQ(pasteboard->stringForType(sys::NSPasteboardType::string), "hello");

    // Declared types are listed before any data is set; setting data fills them in.
    pasteboard->declareTypes({"public.png", kText, "public.png"});
    // The repeated PNG type appears once, in the place of its first mention.
    EXPECT_EQ(pasteboard->types(), (std::vector<std::string>{"public.png", kText}));
    EXPECT_FALSE(pasteboard->dataForType("public.png"));
    EXPECT_TRUE(pasteboard->setString("caf\xc3\xa9", kText));
    EXPECT_EQ(pasteboard->stringForType(kText), "caf\xc3\xa9");
    EXPECT_GT(pasteboard->addTypes({"public.html"}), 0);
    EXPECT_TRUE(pasteboard->setData(Data::fromString("<b>x</b>"), "public.html"));
    EXPECT_EQ(pasteboard->types(), (std::vector<std::string>{"public.png", kText, "public.html"}));
    EXPECT_EQ(pasteboard->availableType({"public.rtf", "public.html", kText}), "public.html");
    // Declared, set and added types all sit on one item.
    EXPECT_EQ(pasteboard->pasteboardItems().size(), 1u);

    // Bytes that are not UTF-8 are data, not text.
    EXPECT_TRUE(pasteboard->setData(Data::fromString("\xff\xfe bad"), kText));
    // setData takes any bytes under the text type; only reading them as a string refuses invalid
    // UTF-8, while the raw data stays readable.
    EXPECT_FALSE(pasteboard->stringForType(kText));
    EXPECT_TRUE(pasteboard->dataForType(kText));
    EXPECT_FALSE(pasteboard->setData(Data::fromString("x"), ""));
}

TEST_F(NSPasteboardTest, OnlyTheLastClearerMayWrite) {
    auto first = open();
    auto second = open();
    first->clearContents();
    EXPECT_TRUE(first->setString("first", kText));
    second->clearContents();
    // Once second has cleared, first may not write through either call.
    EXPECT_FALSE(first->setString("late", kText));
    EXPECT_FALSE(first->writeObjects({"late"}));
    EXPECT_TRUE(second->setString("second", kText));
    // Reading needs no ownership: first sees what second wrote.
    EXPECT_EQ(first->stringForType(kText), "second");
    EXPECT_FALSE(first->lastError());  // losing the pasteboard is not a failure of the store
}

TEST_F(NSPasteboardTest, NamedPasteboardsAreSeparate) {
    auto general = open();
    auto find = NSPasteboard::withName("find");
    // withName hands back one object per name.
    EXPECT_EQ(find, NSPasteboard::withName("find"));
    general->clearContents();
    general->setString("in general", kText);
    find->clearContents();
    find->setString("in find", kText);
    EXPECT_EQ(general->stringForType(kText), "in general");
    EXPECT_EQ(find->stringForType(kText), "in find");
    // A plain name needs no escaping, so its folder carries it unchanged.
    EXPECT_TRUE(fs::is_directory(root() / "find"));
}

TEST_F(NSPasteboardTest, ContentsOutliveTheWritingProcess) {
    const Data jpeg = fixtureData("photo.jpg");
    // The child writes a JPEG item and a caption string, then exits; the parent reads both through
    // a new store object.
    int status = inChildProcess([&] {
        auto pasteboard = open();
        pasteboard->clearContents();
        NSPasteboardItem item;
        item.setData(jpeg, "public.jpeg");
        return pasteboard->writeObjects({std::make_shared<NSPasteboardItem>(item), "caption"}) ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    auto pasteboard = open();
    // 1 is the child's single clear.
    EXPECT_EQ(pasteboard->changeCount(), 1);
    EXPECT_EQ(pasteboard->dataForType("public.jpeg"), jpeg);
    EXPECT_EQ(pasteboard->stringForType(kText), "caption");

    // The count goes on from where the other process left it.
    EXPECT_EQ(pasteboard->clearContents(), 2);
    // The child's clear sees the parent's 2 and returns 3, which comes back as its exit status.
    EXPECT_EQ(inChildProcess([] { return open()->clearContents(); }), 3);
}

// The item a writer puts on for round k: its text names k, its blob's length and every byte
// follow from k, so a reader can tell a whole item from a part of one or a mixture of two.
std::shared_ptr<NSPasteboardItem> roundItem(int k) {
    auto item = std::make_shared<NSPasteboardItem>();
    item->setString(std::to_string(k), kText);
    // For k = 1 the blob is 2000 + 7919 = 9919 bytes of 1; for k = 10 it is 2000 + 79190 % 60000 =
    // 21190 bytes of 10. Lengths stay between 2000 and 61999 and fill bytes below 251, so a torn
    // or swapped blob shows as a wrong length or byte.
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(2000 + (k * 7919) % 60000),
                                   static_cast<std::uint8_t>(k % 251));
    item->setData(Data(std::move(blob)), "com.example.blob");
    return item;
}

bool isWholeRoundItem(const NSPasteboardItem& item) {
    auto text = item.stringForType(kText);
    auto blob = item.dataForType("com.example.blob");
    // Exactly two types are required, so an item with extra or missing entries fails.
    if (!text || !blob || item.types().size() != 2) return false;
    const int k = std::atoi(text->c_str());
    // The length and every byte must match the k named in the text, so text from one round beside
    // a blob from another fails.
    if (blob->count() != static_cast<std::size_t>(2000 + (k * 7919) % 60000)) return false;
    for (auto byte : blob->vector())
        if (byte != k % 251) return false;
    return true;
}

TEST_F(NSPasteboardTest, AReaderNeverSeesAPartialItem) {
    constexpr int kRounds = 60;
    // The writer child runs its 60 rounds as fast as it can with its own store object, while the
    // parent reads in a loop.
    pid_t writer = fork();
    if (writer == 0) {
        auto pasteboard = open();
        for (int k = 1; k <= kRounds; ++k) {
            pasteboard->clearContents();
            if (!pasteboard->writeObjects({roundItem(k)})) _exit(1);
        }
        _exit(0);
    }
    auto reader = open();
    int reads = 0, withItem = 0, bad = 0, status = 0;
    // The 60-second deadline bounds the loop if the writer hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // Exit is checked before the read, so the read in the pass that first sees the writer gone
        // shows its final state.
        const bool writerDone = waitpid(writer, &status, WNOHANG) == writer;
        auto items = reader->pasteboardItems();
        ++reads;
        // A store error stops polling; it is reported after the loop.
        if (reader->lastError()) break;
        // Between a clear and its write the pasteboard is empty; that is a whole state too.
        if (items.size() > 1) ++bad;
        for (const auto& item : items) {
            ++withItem;
            if (!isWholeRoundItem(*item)) ++bad;
        }
        if (writerDone || std::chrono::steady_clock::now() > deadline) break;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed or timed out";
    EXPECT_FALSE(reader->lastError()) << reader->lastError()->localizedDescription();
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_EQ(reader->stringForType(kText), std::to_string(kRounds));
    EXPECT_EQ(reader->changeCount(), kRounds);
    (void)withItem;
}

TEST_F(NSPasteboardTest, ReplacedItemFilesAreRemoved) {
    auto pasteboard = open();
    for (int k = 1; k <= 5; ++k) {
        pasteboard->clearContents();
        pasteboard->writeObjects({roundItem(k), "caption"});
        // Each round clears, writes two items, then replaces a text value, so the files of earlier
        // rounds and of each replaced value must be removed.
        pasteboard->setString("changed", kText);
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root() / "general"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // lock, manifest, and one file per type that holds data now: the blob, its text, the
    // caption.
    EXPECT_EQ(names.size(), 5u) << ::testing::PrintToString(names);
    EXPECT_TRUE(std::count(names.begin(), names.end(), "manifest.json"));
    // Each entry must grant no permission to group or others.
    for (const auto& entry : fs::directory_iterator(root() / "general"))
        EXPECT_EQ(fs::status(entry).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none);
}

TEST_F(NSPasteboardTest, TypesAreReadFromTheManifestAlone) {
    auto pasteboard = open();
    pasteboard->clearContents();
    ASSERT_TRUE(pasteboard->writeObjects({roundItem(7)}));
    // Listing types must not read the bytes: with every item file gone, the types are still
    // there, while reading the bytes reports the damage.
    for (const auto& entry : fs::directory_iterator(root() / "general"))
        if (entry.path().filename().string().rfind("item-", 0) == 0) fs::remove(entry.path());
    auto reader = open();
    EXPECT_EQ(reader->types(), (std::vector<std::string>{kText, "com.example.blob"}));
    EXPECT_EQ(reader->availableType({"public.png", "com.example.blob"}), "com.example.blob");
    // Listing types and choosing one ran without error, although no bytes are left.
    EXPECT_FALSE(reader->lastError());
    EXPECT_FALSE(reader->dataForType(kText));
    ASSERT_TRUE(reader->lastError());
    // The first read of bytes fails and records a corrupt-file error.
    EXPECT_EQ(reader->lastError()->code(), sys::NSFileReadCorruptFileError);
}

TEST_F(NSPasteboardTest, AnUnsafeStoreFolderIsRefused) {
    // Links in the cases point here; it must stay empty, showing nothing was written through them.
    const fs::path elsewhere = home() / "elsewhere";
    const struct {
        const char* what;
        std::function<void()> setUp;
        const char* reason;
    } cases[] = {
        {"the store is a link", [&] { fs::create_directory_symlink(elsewhere, root()); }, "symbolic link"},
        {"the store is open to others",
         [&] {
             fs::create_directory(root());
             // Mode 755: the group and others may list and enter the store.
             fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
         },
         "other users"},
        {"the pasteboard folder is a link",
         [&] {
             fs::create_directory(root());
             fs::permissions(root(), fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, root() / "general");
         },
         "symbolic link"},
        {"the store is a file", [&] { std::ofstream(root()) << "x"; }, "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no store and an empty owner-only target folder.
        fs::remove_all(root());
        fs::remove_all(elsewhere);
        fs::create_directory(elsewhere);
        fs::permissions(elsewhere, fs::perms::owner_all);
        c.setUp();

        auto pasteboard = open();
        // Refusal shows as a count of 0 and as failing writes and reads.
        EXPECT_EQ(pasteboard->clearContents(), 0);
        EXPECT_FALSE(pasteboard->writeObjects({"secret"}));
        EXPECT_FALSE(pasteboard->setString("secret", kText));
        EXPECT_FALSE(pasteboard->stringForType(kText));
        ASSERT_TRUE(pasteboard->lastError());
        EXPECT_NE(pasteboard->lastError()->localizedDescription().find(c.reason), std::string::npos)
            << pasteboard->lastError()->localizedDescription();
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
}

TEST_F(NSPasteboardTest, AStoreOfAnotherUserIsRefused) {
    // Only root can give a folder to another owner.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    fs::create_directory(root());
    fs::permissions(root(), fs::perms::owner_all);
    ASSERT_EQ(chown(root().c_str(), 65534, 65534), 0);
    auto pasteboard = open();
    // The clear is refused with 0 and an error that names another user.
    EXPECT_EQ(pasteboard->clearContents(), 0);
    ASSERT_TRUE(pasteboard->lastError());
    EXPECT_NE(pasteboard->lastError()->localizedDescription().find("another user"), std::string::npos);
}

TEST_F(NSPasteboardTest, ADamagedManifestIsReportedThenReplaced) {
    auto pasteboard = open();
    pasteboard->clearContents();
    // A working pasteboard with text, so each damaged manifest replaces a real one.
    pasteboard->setString("before", kText);
    const struct {
        const char* what;
        std::string manifest;
    } cases[] = {
        {"not JSON", "{ this is not"},
        {"a foreign file",
         R"({"changeCount":4,"items":[{"entries":[{"type":"public.utf8-plain-text","file":"../../etc/passwd","size":5}]}]})"},
        {"a wrong size",
         R"({"changeCount":4,"items":[{"entries":[{"type":"public.utf8-plain-text","file":"item-4-0000000000000000","size":5}]}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(root() / "general" / "manifest.json", std::ios::trunc) << c.manifest;
        std::ofstream(root() / "general" / "item-4-0000000000000000") << "ab";
        auto reader = open();
        // In every case the text read fails with a corrupt-file error instead of returning bytes.
        EXPECT_FALSE(reader->stringForType(kText));
        ASSERT_TRUE(reader->lastError());
        EXPECT_EQ(reader->lastError()->code(), sys::NSFileReadCorruptFileError);

        // A clear writes a new manifest; the pasteboard works again.
        auto writer = open();
        EXPECT_GT(writer->clearContents(), 0);
        EXPECT_TRUE(writer->setString("after", kText));
        EXPECT_EQ(open()->stringForType(kText), "after");
        // The new clear also removed the item file the damaged manifest named.
        EXPECT_FALSE(fs::exists(root() / "general" / "item-4-0000000000000000"));
    }
}

// A link or a FIFO where the store keeps a file: no reader or writer waits on it or follows
// it, and the next write makes the pasteboard work again.
TEST_F(NSPasteboardTest, ALinkOrFifoInTheStoreIsRefusedWithoutWaitingAndReplaced) {
    const fs::path folder = root() / "general";
    const fs::path elsewhere = home() / "elsewhere.json";
    const struct {
        const char* what;
        const char* name;
        bool fifo;  // else a symbolic link to `elsewhere`
    } cases[] = {
        {"manifest as a FIFO", "manifest.json", true},
        {"manifest as a link", "manifest.json", false},
        {"lock as a link", "lock", false},
        {"item file as a FIFO", "item-4-0000000000000000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto first = open();
        first->clearContents();
        ASSERT_TRUE(first->setString("before", kText));
        std::ofstream(elsewhere, std::ios::trunc)
            << R"({"changeCount":4,"items":[{"entries":[{"type":"public.utf8-plain-text","file":"item-4-0000000000000000","size":5}]}]})";
        // For the item case the real manifest is replaced with this one, so a reader goes on to
        // open the FIFO it names.
        if (std::string(c.name).rfind("item-", 0) == 0) fs::copy_file(elsewhere, folder / "manifest.json", fs::copy_options::overwrite_existing);
        fs::remove(folder / c.name);
        // A FIFO with no writer would block a plain open for reading.
        if (c.fifo) ASSERT_EQ(::mkfifo((folder / c.name).c_str(), 0600), 0);
        else fs::create_symlink(elsewhere, folder / c.name);

        // In a child with an alarm: a read that waits for a FIFO's writer ends the child.
        const int status = inChildProcess([] {
            // After 10 seconds the alarm ends the child by signal, so a blocked read shows as
            // status 128.
            alarm(10);
            auto reader = open();
            if (reader->stringForType(kText) == std::string("before")) return 0;  // the lock alone was replaced
            // Any other text read came through the link or FIFO and gives status 3.
            return reader->stringForType(kText) ? 3 : 0;
        });
        EXPECT_EQ(status, 0);

        auto writer = open();
        EXPECT_GT(writer->clearContents(), 0);
        EXPECT_TRUE(writer->setString("after", kText));
        EXPECT_EQ(open()->stringForType(kText), "after");
        // After the new write the name is a regular file or absent, never the link or FIFO.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / c.name)) || !fs::exists(fs::symlink_status(folder / c.name)));
        // What the link pointed at is left as it was.
        std::ifstream in(elsewhere);
        // The link target still begins with the JSON written above, so no write went through the
        // link.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 15), R"({"changeCount":)");
    }
}

TEST_F(NSPasteboardTest, StoreLocation) {
    // The fallback folder's name ends with the effective user id.
    const auto uid = std::to_string(geteuid());
    const struct {
        const char* runtime;  // nullptr: unset
        std::string root;
    } cases[] = {
        {"/run/user/1000", "/run/user/1000/corvale-pasteboard"},
        {nullptr, "/tmp/corvale-pasteboard-" + uid},
        {"relative/dir", "/tmp/corvale-pasteboard-" + uid},  // the XDG rule: ignore relative paths
        {"", "/tmp/corvale-pasteboard-" + uid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime ? c.runtime : "(unset)");
        // Each case sets or unsets the variable before the root is computed again.
        if (c.runtime) setenv("XDG_RUNTIME_DIR", c.runtime, 1);
        else unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(PasteboardStore::defaultRoot(), fs::path(c.root));
    }
}

TEST_F(NSPasteboardTest, AnyNameIsOneSafeFolder) {
    const struct {
        std::string name, folder;
    } cases[] = {
        {"general", "general"},
        {"", "general"},
        {"com.torvane.find", "com.torvane.find"},
        {".", "%2E"},
        {"..", "%2E."},
        {"a/../b", "a%2F..%2Fb"},
        {"with space", "with%20space"},
        {"caf\xc3\xa9", "caf%C3%A9"},
    };
    // An empty name means general. Only a leading dot is escaped, so neither "." nor ".." survives
    // as a name, while a slash becomes %2F, a space %20, and each byte above ASCII an upper-case
    // %XX.
    for (const auto& c : cases) EXPECT_EQ(PasteboardStore::folderName(c.name), c.folder) << c.name;

    // "../escape" becomes %2E.%2Fescape: the leading dot and the slash are both escaped.
    auto odd = open("../escape");
    odd->clearContents();
    EXPECT_TRUE(odd->setString("x", kText));
    EXPECT_TRUE(fs::is_directory(root() / "%2E.%2Fescape"));
    // Nothing appears beside the store root.
    EXPECT_FALSE(fs::exists(root().parent_path() / "escape"));
}

}  // namespace
