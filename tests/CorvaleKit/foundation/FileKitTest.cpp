/*
 * Drives FileKit through a fixture whose responder answers file panels and whose temporary home
 * holds every file the tests write. Picker tests queue panel answers, call the picker and read
 * back the recorded panel requests. Folder picks are bookmarked and must survive a reset of the
 * user defaults. The probe and removal tests build real files and folders, capture what each call
 * prints on standard output, and check the files left behind and the number of message lines. A
 * forked child that gives up root's rights covers the read-only folder.
 */
#include "CorvaleKit/foundation/FileKit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CorvaleKit/foundation/BookmarkManager.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "System/Foundation/FileManager.h"
#include "tests/CorvaleKit/KitFixture.h"

namespace {

namespace fs = std::filesystem;
using corvale::FileKit;
using sys::PanelAnswer;
using sys::URL;

class FileKitTest : public corvale::test::KitFixture {
protected:
    // Writes contents under the temporary home and returns the file URL of that path.
    URL fileURL(const std::string& relative, const std::string& contents = "pixels") const {
        return URL::fileURLWithPath(writeFile(relative, contents).string());
    }
    // Creates the folder with all its parents, then returns a URL marked as a directory.
    URL folderURL(const std::string& relative) const {
        fs::create_directories(home() / relative);
        return URL::fileURLWithPath((home() / relative).string(), true);
    }
    // Reads the whole file in binary mode, so contents compare byte for byte.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // What `run` prints on standard output.
    static std::string printed(const std::function<void()>& run) {
        // Redirects stdout until GetCapturedStdout, which returns the text printed meanwhile.
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }
    // What `run` prints when a user without root's rights runs it, in a child process: root
    // writes into read-only folders.
    static std::string printedWithoutRoot(const std::function<void()>& run) {
        // The pipe carries the child's stdout back to the parent, which reads until every write
        // end is closed.
        int out[2];
        if (::pipe(out) != 0) return "pipe failed";
        const pid_t child = ::fork();
        // In the child, stdout goes into the pipe; when running as root, the group is dropped
        // before the user, because after setuid the process could no longer call setgid, and a
        // failure exits with 2.
        if (child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
            run();
            // _exit skips the usual flushing, so both the C and the C++ streams are flushed first
            // or the printed text would be lost.
            std::fflush(stdout);
            std::cout.flush();
            ::_exit(0);
        }
        ::close(out[1]);
        std::string text;
        char buffer[512];
        // End of file comes once the child exits, because the parent closed its own write end
        // before reading.
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A nonzero exit or an abnormal end yields a marker text that no expected output equals.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
    }
};

TEST_F(FileKitTest, FilePickerOffersSeveralFilesOfTheTypesAndGivesTheFirst) {
    const auto a = fileURL("Pictures/a.png"), b = fileURL("Pictures/b.png"), c = fileURL("Pictures/c.jpg");
    // Response 1 with three paths; selectFile must return only the first of them.
    responder().answerPanel(PanelAnswer{1, {a.path(), b.path(), c.path()}});
    EXPECT_EQ(FileKit::selectFile({*sys::UTType::type("public.png"), *sys::UTType::type("public.jpeg")}), a);
    const auto asked = responder().panels().front();
    EXPECT_EQ(asked.kind, sys::PanelRequest::Kind::open);
    EXPECT_TRUE(asked.canChooseFiles);
    EXPECT_FALSE(asked.canChooseDirectories);
    EXPECT_TRUE(asked.allowsMultipleSelection);
    EXPECT_TRUE(asked.resolvesAliases);
    EXPECT_EQ(asked.allowedContentTypes, (std::vector<std::string>{"public.png", "public.jpeg"}));

    // Response 0, and response 1 with no paths, both give no file.
    for (const auto& answer : {PanelAnswer{0, {a.path()}}, PanelAnswer{1, {}}}) {
        responder().answerPanel(answer);
        EXPECT_EQ(FileKit::selectFile({}), std::nullopt) << answer.response;
    }
}

TEST_F(FileKitTest, PickedFolderIsBookmarkedSoALaterLaunchFindsIt) {
    const auto folder = folderURL("Projects/Summer");
    responder().answerPanel(PanelAnswer{0, {folder.path()}});
    // A cancelled pick returns nothing and stores no bookmark.
    EXPECT_EQ(FileKit::selectFolder(), std::nullopt);
    EXPECT_EQ(corvale::BookmarkManager::shared().restoreURL(folder.absoluteString()), std::nullopt);

    responder().answerPanel(PanelAnswer{1, {folder.path()}});
    EXPECT_EQ(FileKit::selectFolder(), folder);
    const auto asked = responder().panels().back();
    EXPECT_FALSE(asked.canChooseFiles);
    EXPECT_TRUE(asked.canChooseDirectories);
    EXPECT_FALSE(asked.allowsMultipleSelection);
    EXPECT_TRUE(asked.allowedContentTypes.empty());

    // Dropping the loaded defaults makes the next restore read the stored bookmark afresh.
    sys::UserDefaults::resetStandardUserDefaults();  // as a later launch reads them
    EXPECT_EQ(corvale::BookmarkManager::shared().restoreURL(folder.absoluteString()), folder);
}

TEST_F(FileKitTest, TestFolderChooserKeepsWhatWasPickedAndNothingElse) {
    const auto earlier = folderURL("Earlier");
    // A stored setting that a pick with no answer queued must leave in place.
    corvale::KitDefaults::debug_test_dir().set(earlier);
    // Nothing picked (the panel cancelled): the setting stays.
    FileKit::testChooseTestDir();
    EXPECT_EQ(corvale::KitDefaults::debug_test_dir().value(), earlier);
    const auto asked = responder().panels().front();
    EXPECT_TRUE(asked.canChooseFiles);
    EXPECT_TRUE(asked.canChooseDirectories);
    EXPECT_FALSE(asked.allowsMultipleSelection);

    const auto picked = fileURL("Samples/one.png");
    responder().answerPanel(PanelAnswer{1, {picked.path()}});
    FileKit::testChooseTestDir();
    // A file is accepted as well as a folder, and the pick is both stored in the setting and
    // bookmarked.
    EXPECT_EQ(corvale::KitDefaults::debug_test_dir().value(), picked);
    EXPECT_EQ(corvale::BookmarkManager::shared().restoreURL(picked.absoluteString()), picked);
}

TEST_F(FileKitTest, WriteProbesWriteTheProbeFileAndNeverCostAFile) {
    // The probe text is 25 bytes, as the last check confirms and the read probes print.
    const std::string probe(FileKit::probeText);
    const struct {
        const char* label;
        std::function<URL()> folder;
        std::optional<std::string> before;  // test.txt there before
        bool withoutRoot;
        std::string after;  // test.txt afterwards ("" for none)
        bool quiet;         // nothing printed
    } cases[] = {
        {"a folder", [&] { return folderURL("Out"); }, std::nullopt, false, probe, true},
        {"an earlier probe's file", [&] { return folderURL("Out"); }, probe, false, probe, true},
        {"a user's own test.txt", [&] { return folderURL("Out"); }, "my notes", false, "my notes", false},
        {"a missing folder", [&] { return URL::fileURLWithPath((home() / "Missing").string(), true); },
         std::nullopt, false, "", false},
        {"a read-only folder",
         [&] {
             // Open to other users down to the folder, which none may write into.
             fs::permissions(home(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
             auto folder = folderURL("Locked");
             // Read and enter rights only, so the unprivileged child can reach the folder but
             // cannot create test.txt in it.
             fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
             return folder;
         },
         std::nullopt, true, "", false},
    };
    for (const auto& c : cases) {
        const URL folder = c.folder();
        const fs::path file = fs::path(folder.path()) / "test.txt";
        // An earlier test.txt is written through writeFile, which takes a path relative to the
        // home.
        if (c.before) writeFile(fs::relative(file, home()).string(), *c.before);
        auto write = [&] { FileKit::testWriteFileToFolder(folder); };
        // Only the read-only case runs in the child, since a process with root's rights could
        // write there.
        const std::string output = c.withoutRoot ? printedWithoutRoot(write) : printed(write);
        EXPECT_EQ(fs::exists(file) ? read(file) : "", c.after) << c.label;
        EXPECT_EQ(output.empty(), c.quiet) << c.label << ": " << output;
        // Whatever is printed is a single line.
        if (!c.quiet) {
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << c.label << ": " << output;
        }
        // Removing the folder lets the next case recreate Out from empty.
        fs::remove_all(folder.path());
    }
    EXPECT_EQ(probe.size(), 25u);
}

TEST_F(FileKitTest, DownloadsProbePrintsWhereItWritesFirst) {
    const auto downloads = FileKit::getDownloadsFolder();
    ASSERT_TRUE(downloads);
    fs::create_directories(downloads->path());
    // The probe prints the file's URL text before writing; that single line is the whole output.
    const auto output = printed([] { FileKit::testWriteFileToDownloadFolder(); });
    const auto file = downloads->appendingPathComponent("test.txt");
    EXPECT_EQ(output, file.absoluteString() + "\n");
    EXPECT_EQ(read(file.path()), std::string(FileKit::probeText));
}

TEST_F(FileKitTest, CreateProbeLeavesAnEmptyFileOnlyWhereNoneWas) {
    const auto existing = fileURL("Out/kept.txt", "keep me");
    const struct {
        const char* label;
        URL url;
        bool result;
        std::optional<std::string> contents;  // of the path afterwards; nullopt: nothing there
    } cases[] = {
        {"a new file", URL::fileURLWithPath((home() / "Out/new.txt").string()), true, ""},
        {"an existing file", existing, true, "keep me"},
        {"in a missing folder", URL::fileURLWithPath((home() / "Missing/new.txt").string()), false, std::nullopt},
    };
    for (const auto& c : cases) {
        // An existing file still counts as written but keeps its contents; a missing parent folder
        // fails and leaves nothing there.
        EXPECT_EQ(FileKit::testWriteFileToURL(c.url), c.result) << c.label;
        EXPECT_EQ(fs::exists(c.url.path()) ? std::optional(read(c.url.path())) : std::nullopt, c.contents) << c.label;
    }
    // A folder's own path fails as a probe target.
    EXPECT_FALSE(FileKit::testWriteFileToURL(URL::fileURLWithPath(home().string(), true)));
}

TEST_F(FileKitTest, ReadProbesSayWhatTheyRead) {
    const auto notes = fileURL("Notes/a b.txt", std::string(FileKit::probeText));
    // Printed before reading when a path lacks the file scheme but starts at the root; the read
    // still goes ahead.
    const std::string warning = "file path not start with file:// will be false\n";
    const struct {
        const char* label;
        std::function<bool()> probe;
        bool result;
        std::string printed;  // "*": one line of the platform's error text
    } cases[] = {
        {"a file URL", [&] { return FileKit::isFileAccessable(notes); }, true, "25 bytes\n"},
        {"a missing file", [&] { return FileKit::isFileAccessable(notes.appendingPathComponent("x")); }, false, "*"},
        {"a file URL's text", [&] { return FileKit::isFileAccessable(notes.absoluteString()); }, true, "25 bytes\n"},
        {"a bare absolute path, warned about and read",
         [&] { return FileKit::isFileAccessable(notes.path()); }, true, warning + "25 bytes\n"},
        {"a relative path: neither warned nor prefixed", [] { return FileKit::isFileAccessable("Notes/x.txt"); }, false,
         "*"},
        {"no URL at all", [] { return FileKit::isFileAccessable("file://%zz"); }, false, ""},
    };
    for (const auto& c : cases) {
        bool result = false;
        const auto output = printed([&] { result = c.probe(); });
        EXPECT_EQ(result, c.result) << c.label;
        // "*" stands for platform error text that is not pinned: exactly one line, and never the
        // scheme warning.
        if (c.printed == "*") {
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << c.label << ": " << output;
            EXPECT_EQ(output.find("file path not start"), std::string::npos) << c.label;
        } else {
            EXPECT_EQ(output, c.printed) << c.label;
        }
    }
    // getContentText returns the file's text, and nothing for a missing file.
    EXPECT_EQ(FileKit::getContentText(notes), std::string(FileKit::probeText));
    EXPECT_EQ(FileKit::getContentText(notes.appendingPathComponent("x")), std::nullopt);
}

TEST_F(FileKitTest, FolderTestsAndRemovalOfFoldersFindNamesWithBlanks) {
    const auto spaced = folderURL("My Photos");
    const auto plain = folderURL("Plain");
    const auto file = fileURL("note.txt");
    const auto missing = URL::fileURLWithPath((home() / "Gone").string(), true);
    // The blank is percent-encoded in the URL text, yet both helpers must find the folder it
    // names.
    EXPECT_NE(spaced.absoluteString().find("My%20Photos"), std::string::npos);

    const struct {
        const char* label;
        std::optional<URL> url;
        bool exists;  // as a folder
        bool removed;
        std::string printed;
    } cases[] = {
        {"nothing", std::nullopt, false, false, ""},
        {"a missing path", missing, false, false, ""},
        {"a file", file, false, false, "not a directory " + file.absoluteString() + "\n"},
        {"a folder", plain, true, true, ""},
        {"a folder whose name holds a blank", spaced, true, true, ""},
    };
    for (const auto& c : cases) {
        // folderExist is true only for an existing folder; removeDirectory prints only when the
        // path is a file rather than a folder.
        EXPECT_EQ(FileKit::folderExist(c.url), c.exists) << c.label;
        bool removed = false;
        EXPECT_EQ(printed([&] { removed = FileKit::removeDirectory(c.url); }), c.printed) << c.label;
        EXPECT_EQ(removed, c.removed) << c.label;
    }
    // Both folders are gone, while the file that removeDirectory refused stays.
    EXPECT_FALSE(fs::exists(plain.path()));
    EXPECT_FALSE(fs::exists(spaced.path()));
    EXPECT_TRUE(fs::exists(file.path()));
}

TEST_F(FileKitTest, FolderFilesGoVisibleOnesOnlyAndByExactExtension) {
    const struct {
        const char* label;
        std::optional<std::string> extension;
        std::vector<std::string> left;
    } cases[] = {
        {"every visible item", std::nullopt, {".hidden"}},
        {"png", "png", {".hidden", "a.txt", "c.PNG", "folder.d"}},
        {"PNG", "PNG", {".hidden", "a.txt", "b.png", "folder.d"}},
        {"d, a folder's extension", "d", {".hidden", "a.txt", "b.png", "c.PNG"}},
    };
    // Hidden entries always stay; an extension matches by exact case and also removes a subfolder
    // that carries it.
    for (const auto& c : cases) {
        const auto folder = folderURL("Mixed");
        // The files are recreated for each case, because each removal changes the folder.
        for (const char* name : {"a.txt", "b.png", "c.PNG", ".hidden"}) writeFile(std::string("Mixed/") + name, "x");
        writeFile("Mixed/folder.d/inside.png", "x");
        if (c.extension) FileKit::removeFolderFiles(folder, *c.extension);
        else FileKit::removeFolderFiles(folder);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left) << c.label;
        fs::remove_all(folder.path());
    }
    // A folder that cannot be listed: said once; nothing given: nothing done.
    const auto output = printed([&] { FileKit::removeFolderFiles(URL::fileURLWithPath((home() / "Gone").string(), true)); });
    // A folder that cannot be listed prints exactly one line; with no folder, nothing is printed.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(printed([] { FileKit::removeFolderFiles(std::nullopt, "png"); }), "");
}

TEST_F(FileKitTest, RemovalRunsStopAtTheFirstFailure) {
    const auto a = fileURL("a.txt"), c = fileURL("c.txt");
    const auto gone = URL::fileURLWithPath((home() / "b.txt").string());
    // Removal goes in order and stops at the missing b.txt, so a.txt is removed, c.txt stays and
    // one line is printed.
    const auto output = printed([&] { FileKit::removeFiles(std::vector<URL>{a, gone, c}); });
    EXPECT_FALSE(fs::exists(a.path()));
    EXPECT_TRUE(fs::exists(c.path()));
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;

    EXPECT_EQ(printed([&] { FileKit::removeFile(c); }), "");
    EXPECT_FALSE(fs::exists(c.path()));
    // Removing the same file a second time fails and prints.
    EXPECT_NE(printed([&] { FileKit::removeFile(c); }), "");
    // With no URL, nothing is done and nothing is printed.
    EXPECT_EQ(printed([] {
                  FileKit::removeFile(std::nullopt);
                  FileKit::removeFiles(std::nullopt);
              }),
              "");
}

}  // namespace
