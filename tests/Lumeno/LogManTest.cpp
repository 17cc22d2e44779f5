/*
 * Tests LogMan, which writes every Info line to standard output and to app.log in the bundle
 * container's logs folder, and RotatingFileSink, which archives that file once it passes
 * kMaximumFileSize and keeps at most ten archives. Each test gets a temporary home with a main
 * bundle of fixed identifier, then inspects the results on disk: line form (CR LF in the file, LF
 * on the console), file modes, archive names matching kArchiveName, and sizes. presize reaches the
 * limit without writing real lines, and dropModeOverride gives up CAP_DAC_OVERRIDE so read-only
 * folders also stop root. The final test reruns this binary as a child running the disabled
 * LogManChild test to watch the process-wide manager through exit.
 */
#include "Lumeno/LogMan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/logger.h>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "Lumeno/RotatingFileSink.h"
#include "Lumeno/SampleFileRotationDelegate.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/Error.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBundle.h"

namespace {

namespace fs = std::filesystem;
using lumeno::LogMan;
using lumeno::RotatingFileSink;

constexpr const char* kBundleID = "com.example.lumeno";
// The sink's limit; the message checked at the end of the read-only-folder test spells it out as
// 10485760 bytes.
constexpr std::uint64_t kMax = RotatingFileSink::kMaximumFileSize;
// Bounds every flush and every waiting loop.
constexpr auto kBound = std::chrono::seconds(30);

// "MM-dd HH:mm:ss <tag> [Info] " before the message.
const std::regex kLine(R"(\d\d-\d\d \d\d:\d\d:\d\d (<Main>|<[0-9A-F]{2,8}>) \[Info\] (.*))");
// "app.log." then a stamp of eight digits, "T" and six digits, then "Z_" and a lower-case version
// 4 UUID; group 1 is the stamp, later read back as UTC.
const std::regex kArchiveName(
    R"(app\.log\.(\d{8}T\d{6})Z_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})");


std::string readFile(const fs::path& path) {
    // Binary mode keeps the CR LF endings the file tests check for.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of a text whose lines end in `end`; false in `clean` when one does not.
std::vector<std::string> splitLines(const std::string& text, const std::string& end, bool* clean = nullptr) {
    std::vector<std::string> lines;
    if (clean) *clean = true;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto at = text.find(end, start);
        // A trailing piece without the terminator is still returned as the last line and marks
        // `clean` false, e.g. "a\r\nb" gives {"a", "b"}; empty text gives no lines and stays
        // clean.
        if (at == std::string::npos) {
            if (clean) *clean = false;
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, at - start));
        start = at + end.size();
    }
    return lines;
}

// Counts regular files whose names start with "app.log.", so a folder such as app.log.keep is
// skipped. Sorted by name, stamped archives come oldest stamp first.
std::vector<std::string> archiveNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (name.rfind("app.log.", 0) == 0 && entry.is_regular_file()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file of `size` bytes without writing them.
void presize(const fs::path& file, std::uint64_t size) {
    // Makes the parent folders, creates the file empty, then extends it; the added bytes read as
    // zeros, which the threading test strips before parsing.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).close();
    fs::resize_file(file, size);
}

// Permission bits including set-id and sticky bits, e.g. 0640.
unsigned modeOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

std::string fileURLText(const fs::path& path) { return "file://" + path.string(); }

// Root writes into read-only folders. Giving up the power to override file modes makes a
// folder's mode hold for root too: `permanently` for the whole process (and the threads it
// makes later), else for the calling thread only, until restoreModeOverride(). Does nothing
// for other users, who never had it.
bool dropModeOverride(bool permanently) {
    // Header pid 0 addresses the calling thread. capget reads the current sets, the override bit
    // is cleared from the effective set and, when permanent, from the permitted set too, so it
    // cannot be raised again; false if either call fails.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    if (permanently) data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].permitted &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    return ::syscall(SYS_capset, &header, data) == 0;
}

void restoreModeOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    // Raises the effective bit only if it is still permitted, so after a permanent drop this
    // changes nothing.
    data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective |=
        data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].permitted & CAP_TO_MASK(CAP_DAC_OVERRIDE);
    ::syscall(SYS_capset, &header, data);
}

// Lines that start with `prefix`.
long countLines(const std::string& text, const std::string& prefix) {
    // Splits on LF, so a CR left at the end of a line does not affect the prefix test.
    const auto lines = splitLines(text, "\n");
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

class LogManTest : public corvale::test::TempHome {
protected:
    // The bundle is set before any LogMan exists, because the logs folder is derived from its
    // identifier; CorvaleApp::resetForTesting runs on both sides of every test.
    void SetUp() override {
        TempHome::SetUp();
        corvale::test::useMainBundle(home() / "Lumeno.app", corvale::test::bundleIdentifierEntry(kBundleID));
        corvale::CorvaleApp::resetForTesting();
    }
    void TearDown() override {
        corvale::CorvaleApp::resetForTesting();
        TempHome::TearDown();
    }

    // The folder of the "Global" log, e.g.
    // <home>/.local/share/Containers/com.example.lumeno/Data/logs; other names get subfolders of
    // it.
    fs::path logs() const { return home() / ".local/share/Containers" / kBundleID / "Data/logs"; }

    // Runs `body` and answers what reached standard output once every output has written.
    static std::string console(LogMan& log, const std::function<void()>& body) {
        testing::internal::CaptureStdout();
        body();
        // The flush comes before the capture is read, since lines may still be queued; the result
        // is checked after capture ends, so a failure message is printed instead of being
        // swallowed by the capture.
        const bool written = log.flush(kBound);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(written);
        return out;
    }
};

TEST_F(LogManTest, linesReachBothOutputsInTheirForm) {
    const mode_t oldMask = ::umask(077);  // the file's mode must not depend on it
    // Built under umask 077, yet the file must be 0640, so the sink has to set the mode itself.
    LogMan log("Global");
    ::umask(oldMask);

    const auto out = console(log, [&] {
        log.info("update check \"quoted\"");
        // Trace is below the logged level, which is why only two lines are expected.
        log.trace("never shown");
        // A line from another thread carries a hex tag instead of <Main>.
        std::thread([&] { log.info("from a worker"); }).join();
    });

    const auto file = logs() / "app.log";
    ASSERT_TRUE(log.logFileURL());
    EXPECT_EQ(log.logFileURL()->path(), file.string());
    EXPECT_EQ(modeOf(file), 0640u);

    bool clean = false;
    const auto fileLines = splitLines(readFile(file), "\r\n", &clean);
    EXPECT_TRUE(clean) << "every file line ends in CR LF";
    const auto consoleLines = splitLines(out, "\n");
    // The file and the console carry the same lines in the same order, differing only in line
    // ending.
    EXPECT_EQ(fileLines, consoleLines);
    ASSERT_EQ(fileLines.size(), 2u);

    std::smatch match;
    ASSERT_TRUE(std::regex_match(fileLines[0], match, kLine)) << fileLines[0];
    EXPECT_EQ(match[1], "<Main>");
    EXPECT_EQ(match[2], "update check \"quoted\"");
    ASSERT_TRUE(std::regex_match(fileLines[1], match, kLine)) << fileLines[1];
    EXPECT_NE(match[1], "<Main>");
    EXPECT_EQ(match[2], "from a worker");
}

// "Global" writes to logs/app.log; any other name, compared case-sensitively, writes to
// logs/<name>/app.log.
TEST_F(LogManTest, theNameChoosesTheFolder) {
    struct Case {
        const char* name;
        const char* file;  // below logs/
    };
    const Case cases[] = {
        {"Global", "app.log"},
        {"export", "export/app.log"},
        {"global", "global/app.log"},  // only the exact name is the process-wide folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogMan log(c.name);
        console(log, [&] { log.info(c.name); });
        const auto file = logs() / c.file;
        ASSERT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(log.logFileURL()->path(), file.string());
        // The message ends the line, directly followed by CR LF.
        EXPECT_NE(readFile(file).find(std::string(" [Info] ") + c.name + "\r\n"), std::string::npos);
    }
}

// Each case starts without a logs folder; construction must throw a Cocoa-domain error whose code
// tells the cases apart.
TEST_F(LogManTest, setUpThatCannotWorkThrowsTheFileSystemsError) {
    struct Case {
        const char* label;
        std::function<void(const fs::path& logs)> prepare;
        const char* name;
        long code;
    };
    // The last three cases prepare nothing, so the logs folder is absent once the loop ends, and
    // the checks after it show the refused names created nothing.
    const Case cases[] = {
        {"a plain file named logs", [](const fs::path& logs) {
             fs::create_directories(logs.parent_path());
             std::ofstream(logs) << "not a folder";
         }, "Global", sys::NSFileWriteFileExistsError},
        {"a folder named app.log", [](const fs::path& logs) { fs::create_directories(logs / "app.log"); },
         "Global", sys::NSFileWriteUnknownError},
        {"a link planted as app.log", [](const fs::path& logs) {
             fs::create_directories(logs);
             std::ofstream(logs.parent_path() / "target") << "not the log's";
             fs::create_symlink(logs.parent_path() / "target", logs / "app.log");
         }, "Global", sys::NSFileWriteUnknownError},
        {"a dangling link planted as app.log", [](const fs::path& logs) {
             fs::create_directories(logs);
             fs::create_symlink(logs.parent_path() / "made-through-the-link", logs / "app.log");
         }, "Global", sys::NSFileWriteUnknownError},
        {"a name that climbs out", [](const fs::path&) {}, "..", sys::NSFileWriteInvalidFileNameError},
        {"a name with a slash", [](const fs::path&) {}, "a/b", sys::NSFileWriteInvalidFileNameError},
        {"an empty name", [](const fs::path&) {}, "", sys::NSFileWriteInvalidFileNameError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the previous case; "target" and "made-through-the-link" sit beside the logs
        // folder and survive this.
        fs::remove_all(logs());
        c.prepare(logs());
        try {
            LogMan log(c.name);
            ADD_FAILURE() << "set up without a usable file";
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.domain(), sys::NSCocoaErrorDomain);
            EXPECT_EQ(error.code(), c.code) << error.localizedDescription();
        }
    }
    // The refused names made nothing, inside the logs folder or above it; no link was followed.
    EXPECT_FALSE(fs::exists(logs()));
    // The name ".." would put a file at logs/../app.log.
    EXPECT_FALSE(fs::exists(logs().parent_path() / "app.log"));
    // The link target is unchanged and the dangling link's target was never created, so no link
    // was followed.
    EXPECT_EQ(readFile(logs().parent_path() / "target"), "not the log's");
    EXPECT_FALSE(fs::exists(logs().parent_path() / "made-through-the-link"));
}

TEST_F(LogManTest, theFileIsArchivedOnlyWhenLargerThanTenMebibytes) {
    const std::string message = "size probe";
    // The placeholder prefix has the same length as a real one: 29 bytes, plus the 10-byte message
    // and CR LF, makes 41. So kMax - 41 ends exactly at kMax and is kept, kMax - 40 ends at kMax +
    // 1 and is archived after the write, leaving an empty app.log, and a file already at kMax + 1
    // is archived when opened, the new file holding the one 41-byte line.
    const std::uint64_t lineLength = std::string("MM-dd HH:mm:ss <Main> [Info] ").size() + message.size() + 2;
    struct Case {
        const char* label;
        std::uint64_t initialSize;
        std::size_t archives;
        std::uint64_t archiveSize;
        std::uint64_t fileSize;  // of the new app.log
    };
    const Case cases[] = {
        {"exactly full stays", kMax - lineLength, 0, 0, kMax},
        {"one byte over is archived after the write", kMax - lineLength + 1, 1, kMax + 1, 0},
        {"over when opened is archived before the write", kMax + 1, 1, kMax + 1, lineLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(logs());
        presize(logs() / "app.log", c.initialSize);
        const auto before = std::chrono::system_clock::now();
        LogMan log("Global");
        const auto out = console(log, [&] { log.info(message); });

        const auto names = archiveNames(logs());
        ASSERT_EQ(names.size(), c.archives);
        EXPECT_EQ(fs::file_size(logs() / "app.log"), c.fileSize);
        // presize made the file with ofstream's default mode under the umask, and the sink keeps
        // it; only a file the sink creates after archiving gets 0640.
        EXPECT_EQ(modeOf(logs() / "app.log"), c.archives ? 0640u : 0644u);  // only a new file is set
        if (!c.archives) continue;

        std::smatch match;
        ASSERT_TRUE(std::regex_match(names[0], match, kArchiveName)) << names[0];
        EXPECT_EQ(fs::file_size(logs() / names[0]), c.archiveSize);
        // The stamp is the time of the rotation in UTC.
        std::tm stamp{};
        // The stamp is parsed as UTC with timegm and has second resolution, so the start time is
        // floored to the second before comparing.
        std::istringstream(match[1].str()) >> std::get_time(&stamp, "%Y%m%dT%H%M%S");
        const auto rotated = std::chrono::system_clock::from_time_t(timegm(&stamp));
        EXPECT_GE(rotated, std::chrono::floor<std::chrono::seconds>(before));
        EXPECT_LE(rotated, std::chrono::system_clock::now());
        // The delegate reports each archive on standard output in its quoted debug form.
        EXPECT_NE(out.find(lumeno::SampleFileRotationDelegate::debugDescription(
                      "didArchiveFileURL: " + fileURLText(logs() / "app.log") +
                      ", toFileURL: " + fileURLText(logs() / names[0])) + "\n"),
                  std::string::npos)
            << out;
    }
}

TEST_F(LogManTest, theEleventhArchiveRemovesTheOldest) {
    // Ten archives a day apart, oldest first, and neighbours that are not archives of ours.
    const auto now = fs::file_time_type::clock::now();
    std::vector<std::string> archives;
    // Day 10 gets stamp 20200120 and an age of ten days, day 1 gets 20200111 and an age of one
    // day, so the archive oldest by modification time has the latest stamp; it must still be the
    // one removed, so the sink goes by file time, not name. The UUID tail "...0000000000" plus two
    // digits makes the twelve hex digits kArchiveName needs.
    for (int day = 10; day >= 1; --day) {
        const std::string name = "app.log.202001" + std::to_string(10 + day) +
                                 "T000000Z_00000000-0000-4000-8000-0000000000" + std::to_string(10 + day);
        presize(logs() / name, 16);
        fs::last_write_time(logs() / name, now - std::chrono::hours(24 * day));
        archives.push_back(name);
    }
    // The folder and the other-prefixed file are older than every archive, yet both must remain.
    presize(logs() / "app.log.keep" / "inside", 1);  // a folder, however old, is left alone
    fs::last_write_time(logs() / "app.log.keep", now - std::chrono::hours(24 * 400));
    presize(logs() / "other.log.20190101T000000Z_x", 1);
    fs::last_write_time(logs() / "other.log.20190101T000000Z_x", now - std::chrono::hours(24 * 400));
    // Over the limit at open, so the one write makes an eleventh archive, and the sink removes one
    // to get back to ten.
    presize(logs() / "app.log", kMax + 1);

    LogMan log("Global");
    const auto out = console(log, [&] { log.info("one more"); });

    auto names = archiveNames(logs());
    EXPECT_EQ(names.size(), 10u);
    EXPECT_FALSE(fs::exists(logs() / archives.front()));
    for (std::size_t i = 1; i < archives.size(); ++i) EXPECT_TRUE(fs::exists(logs() / archives[i])) << archives[i];
    EXPECT_TRUE(fs::exists(logs() / "app.log.keep" / "inside"));
    EXPECT_TRUE(fs::exists(logs() / "other.log.20190101T000000Z_x"));
    EXPECT_NE(out.find(lumeno::SampleFileRotationDelegate::debugDescription(
                  "didRemoveArchivedFileURL: " + fileURLText(logs() / archives.front())) + "\n"),
              std::string::npos)
        << out;
}

TEST_F(LogManTest, eightThreadsLoggingWhileRotatingLoseNoLine) {
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    const std::string padding(700, 'x');
    // 64 KiB below the limit, the first rotation comes after under a hundred lines. About 16000
    // lines of some 740 bytes, roughly 11.8 MB, then still overfill the next file, so at least two
    // archives form.
    presize(logs() / "app.log", kMax - 64 * 1024);  // the first rotation comes early

    LogMan log("Global");
    console(log, [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kLines; ++i) log.info("T" + std::to_string(t) + " #" + std::to_string(i) + " " + padding);
            });
        }
        for (auto& thread : threads) thread.join();
    });

    const auto names = archiveNames(logs());
    EXPECT_GE(names.size(), 2u);
    std::map<int, std::vector<int>> seen;  // thread -> numbers, in file order per file
    std::vector<fs::path> files;
    for (const auto& name : names) files.push_back(logs() / name);
    files.push_back(logs() / "app.log");
    const std::regex numbered(R"(T(\d) #(\d+) x+)");
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string text = readFile(file);
        // The presized start of the first archive holds no lines.
        text.erase(0, text.find_first_not_of('\0'));
        // A file holds at most one line past the limit; a padding length plus 64 bytes leaves room
        // for that line's prefix and number.
        EXPECT_LE(fs::file_size(file), kMax + padding.size() + 64);
        bool clean = false;
        std::map<int, int> last;
        for (const auto& line : splitLines(text, "\r\n", &clean)) {
            std::smatch match, numbers;
            ASSERT_TRUE(std::regex_match(line, match, kLine)) << line.substr(0, 80);
            const std::string message = match[2];
            ASSERT_TRUE(std::regex_match(message, numbers, numbered)) << message.substr(0, 80);
            const int thread = std::stoi(numbers[1]), number = std::stoi(numbers[2]);
            // Within one file each thread's numbers only rise; across files they are pooled and
            // sorted, and must then be exactly 0 to 1999 per thread.
            if (last.count(thread)) {
                EXPECT_GT(number, last[thread]) << "order kept within the file";
            }
            last[thread] = number;
            seen[thread].push_back(number);
        }
        EXPECT_TRUE(clean);
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads));
    for (auto& [thread, numbers] : seen) {
        std::sort(numbers.begin(), numbers.end());
        std::vector<int> expected(kLines);
        for (int i = 0; i < kLines; ++i) expected[i] = i;
        EXPECT_EQ(numbers, expected) << "thread " << thread;
    }
}

TEST_F(LogManTest, aRemovedLogFileIsBegunAfresh) {
    // 10 bytes short, so the first line, written to the removed file, passes the limit. The
    // rotation that follows must start a new app.log holding only the second line, with mode 0640
    // and no "LogMan:" report.
    presize(logs() / "app.log", kMax - 10);
    LogMan log("Global");
    fs::remove(logs() / "app.log");
    const auto out = console(log, [&] {
        log.info("into the removed file, which now passes the limit");
        log.info("into a new file");
    });
    EXPECT_EQ(out.find("LogMan:"), std::string::npos) << out;
    const auto lines = splitLines(readFile(logs() / "app.log"), "\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("into a new file"), std::string::npos);
    EXPECT_EQ(modeOf(logs() / "app.log"), 0640u);
}

TEST_F(LogManTest, aFailingWriteIsReportedOnceAndLoggingGoesOn) {
    // Past the process's file-size limit every append fails (EFBIG), as on a full disk.
    presize(logs() / "app.log", 2 << 20);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit low = old;
    low.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    std::string out;
    {
        // The manager is destroyed inside this scope, so its last writes also happen under the
        // lowered limit, which is restored only afterwards.
        LogMan log("Global");
        out = console(log, [&] {
            for (int i = 0; i < 3; ++i) log.info("line " + std::to_string(i));
        });
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    // The two outputs run side by side, so the report may stand anywhere among the lines.
    const auto lines = splitLines(out, "\n");
    // Three Info lines plus the single report make four.
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_EQ(countLines(out, "LogMan: cannot write to " + (logs() / "app.log").string() + ": "), 1) << out;
    for (int i = 0; i < 3; ++i) EXPECT_NE(out.find("[Info] line " + std::to_string(i) + "\n"), std::string::npos);
    EXPECT_EQ(fs::file_size(logs() / "app.log"), 2u << 20);
}

// A full file in a folder where it cannot be archived (read-only): the limit holds, the lines
// still reach the console, standard error says so once, and the archive is tried again only
// after a while, then the file takes lines again.
TEST_F(LogManTest, aFullFileThatCannotBeArchivedHoldsItsLimitAndIsRetriedAfterAWhile) {
    constexpr auto retry = std::chrono::seconds(2);
    const std::string message = "a line of some length to fill the file";
    presize(logs() / "app.log", kMax - 100);
    // A bare sink with a 2-second retry interval, driven synchronously through its own spdlog
    // logger.
    auto sink = std::make_shared<RotatingFileSink>(
        sys::URL::fileURLWithPath((logs() / "app.log").string()),
        std::make_shared<lumeno::SampleFileRotationDelegate>(), retry);
    spdlog::logger logger("held", sink);
    logger.set_level(spdlog::level::debug);
    // Written at once, as the queue after each batch writes.
    auto logLine = [&](const std::string& text) {
        logger.info(text);
        logger.flush();
    };
    // Read-only folder: the file can still be appended to, but it cannot be archived, since that
    // needs new names in the folder.
    fs::permissions(logs(), fs::perms::owner_read | fs::perms::owner_exec);
    // The sink writes on this thread, so dropping the override here is enough, and
    // restoreModeOverride can raise it again at the end.
    ASSERT_TRUE(dropModeOverride(false));  // this thread only: the sink writes on it

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Taken before the first write, so it is no later than the first failed archive.
    const auto failedAt = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) logLine(message + " #" + std::to_string(i));
    const auto heldSize = fs::file_size(logs() / "app.log");
    fs::permissions(logs(), fs::perms::owner_all);
    // Writable again, but the retry waits its turn: this line is not written either.
    logLine("right after the folder became writable");
    const bool retriedEarly = !archiveNames(logs()).empty();
    // The early-retry check only means something if the interval has not yet passed; on a slow run
    // it is skipped.
    const bool withinInterval = std::chrono::steady_clock::now() - failedAt < retry;
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    int sent = 0;
    // Keeps logging every 50 ms, since only a write can trigger the retry, until an archive
    // appears or kBound runs out.
    while (archiveNames(logs()).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        logLine("waiting #" + std::to_string(sent++));
    }
    logLine("after the archive");
    // Both captures end before the override is restored, so everything the sink reported is inside
    // them.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    restoreModeOverride();

    const std::string path = (logs() / "app.log").string();
    EXPECT_GT(heldSize, kMax);
    EXPECT_LE(heldSize, kMax + 100) << "at most the line that passed the limit";
    if (withinInterval) {
        EXPECT_FALSE(retriedEarly) << "the archive is not tried for every line";
    }
    const auto names = archiveNames(logs());
    ASSERT_EQ(names.size(), 1u) << "archived once the folder was writable";
    // The archive is the held file, unchanged.
    EXPECT_EQ(fs::file_size(logs() / names[0]), heldSize);
    const auto lines = splitLines(readFile(logs() / "app.log"), "\r\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "after the archive");
    EXPECT_EQ(countLines(out, "LogMan: cannot archive " + path + ": "), 1) << out;
    // Standard error gets exactly two lines: one when the full file cannot be archived, one when
    // it takes lines again.
    EXPECT_EQ(err, "LogMan: " + path + " has reached its limit of 10485760 bytes and cannot be archived; until it "
                   "can, lines go to standard output only\nLogMan: " + path + " takes lines again\n");
}

TEST(SampleFileRotationDelegate, writesTheDebugFormOfItsText) {
    using lumeno::SampleFileRotationDelegate;
    EXPECT_EQ(SampleFileRotationDelegate::debugDescription("plain"), "\"plain\"");
    // Double quote, backslash and single quote are each escaped with a backslash, and the text is
    // wrapped in double quotes.
    EXPECT_EQ(SampleFileRotationDelegate::debugDescription("a \"b\" c\\d it's"), "\"a \\\"b\\\" c\\\\d it\\'s\"");
    // Newline and tab become \n and \t.
    EXPECT_EQ(SampleFileRotationDelegate::debugDescription("1\n2\t3"), "\"1\\n2\\t3\"");
}

// Lines per worker: eight workers make 40000 lines, plus the main thread's one.
constexpr int kChildLines = 5000;

// The process-wide manager in a process of its own, as the application uses it: the
// main thread and eight others log at once at its first use, then the process exits
// normally, and lines still queued must be written on the way out. Started by
// LogManProcess; disabled in the suite itself.
TEST(LogManChild, DISABLED_logsThroughTheSharedManager) {
    const char* app = std::getenv("LUMENO_LOGMAN_CHILD");
    const char* output = std::getenv("LUMENO_LOGMAN_CHILD_OUTPUT");
    ASSERT_TRUE(app && output);
    // Permanent, so threads made later, including any the manager starts, also lack the override.
    if (std::getenv("LUMENO_LOGMAN_CHILD_NO_OVERRIDE")) {
        ASSERT_TRUE(dropModeOverride(true));
    }
    // The test runner's own lines stay out of what the parent reads.
    std::fflush(stdout);
    // Files named by the parent receive descriptors 1 and 2, so the manager's console lines and
    // reports land in .out and .err.
    const int out = ::open((std::string(output) + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open((std::string(output) + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_TRUE(out >= 0 && err >= 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The bundle comes from the parent's home, and it is set before the first LogMan::shared()
    // call.
    sys::Bundle::overrideMainBundleForTesting(sys::URL::fileURLWithPath(app, true));
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i] {
            for (int n = 0; n < kChildLines; ++n) LogMan::shared().info("worker " + std::to_string(i) + " #" + std::to_string(n));
        });
    }
    // The main thread logs while the workers already run, so the first use of shared() may come
    // from any of the nine threads.
    LogMan::shared().info("main");
    for (auto& thread : threads) thread.join();
    // std::exit ends the process with static destructors but without returning to the runner, so
    // lines still queued must be written on the way out.
    std::exit(0);
}

// Same home and bundle as LogManTest, under another suite name.
class LogManProcess : public LogManTest {};

TEST_F(LogManProcess, theSharedManagerWritesEveryLineAndSaysOnceWhatTheFileDoesNotGet) {
    const std::string fallback = "LogMan: the log file cannot be set up, logging to standard output only: ";
    enum class File { written, absent, full };
    struct Case {
        const char* label;
        std::function<void(const fs::path& logs, const fs::path& home)> prepare;
        bool readOnlyFolder;  // the child gives up root's override of folder modes
        File file;
        std::string err;      // what standard error starts with; empty: nothing at all
        const char* errHolds;  // and holds besides
        int consoleReports;    // "LogMan: " lines on standard output
    };
    // The stderr start expected when the file has passed its limit.
    const std::string full = (logs() / "app.log").string() + " has reached its limit";
    const Case cases[] = {
        {"a usable folder", [](const fs::path&, const fs::path&) {}, false, File::written, "", "", 0},
        {"a plain file named logs", [](const fs::path& logs, const fs::path&) {
             fs::create_directories(logs.parent_path());
             std::ofstream(logs) << "in the way";
         }, false, File::absent, fallback, "", 0},
        {"a link planted as app.log", [](const fs::path& logs, const fs::path& home) {
             fs::create_directories(logs);
             std::ofstream(home / "target") << "not the log's";
             fs::create_symlink(home / "target", logs / "app.log");
         }, false, File::absent, fallback, "not a regular file", 0},
        {"a FIFO as app.log", [](const fs::path& logs, const fs::path&) {
             fs::create_directories(logs);
             ASSERT_EQ(::mkfifo((logs / "app.log").c_str(), 0600), 0);
         }, false, File::absent, fallback, "not a regular file", 0},
        {"a full file in a read-only folder", [](const fs::path& logs, const fs::path&) {
             presize(logs / "app.log", kMax - 1000);
             fs::permissions(logs, fs::perms::owner_read | fs::perms::owner_exec);
         }, true, File::full, "LogMan: " + full, "", 1},
    };
    // The path of this test binary, rerun as the child.
    const auto self = fs::read_symlink("/proc/self/exe").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A previous case may have left the folder read-only, which would stop remove_all.
        if (fs::exists(logs())) fs::permissions(logs(), fs::perms::owner_all);
        fs::remove_all(logs());
        fs::remove(home() / "target");
        c.prepare(logs(), home());
        const auto output = home() / "child";
        corvale::test::ScopedEnvironment env;
        env.set("LUMENO_LOGMAN_CHILD", (home() / "Lumeno.app").string());
        env.set("LUMENO_LOGMAN_CHILD_OUTPUT", output.string());
        if (c.readOnlyFolder) env.set("LUMENO_LOGMAN_CHILD_NO_OVERRIDE", "1");
        // Bounded: a log file that blocks its writer must not hang the suite.
        const auto run = corvale::test::runProcess(
            {"/usr/bin/timeout", "60", self, "--gtest_also_run_disabled_tests",
             "--gtest_filter=LogManChild.DISABLED_logsThroughTheSharedManager"});
        // The child may leave folders read-only; write access is restored before reading and the
        // next case.
        fs::permissions(logs().parent_path(), fs::perms::owner_all);
        if (fs::is_directory(logs())) fs::permissions(logs(), fs::perms::owner_all);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const std::string out = readFile(output.string() + ".out"), err = readFile(output.string() + ".err");

        std::vector<std::string> lines, messages, expected{"main"};
        int reports = 0;
        for (const auto& line : splitLines(out, "\n")) {
            if (line.rfind("LogMan: ", 0) == 0) {
                ++reports;
                continue;
            }
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
            // The <Main> tag appears on exactly the "main" line, because only the main thread
            // logged it.
            EXPECT_EQ(match[1] == "<Main>", match[2] == "main") << line;
            lines.push_back(line);
            messages.push_back(match[2]);
        }
        EXPECT_EQ(reports, c.consoleReports) << out.substr(0, 2000);
        for (int i = 0; i < 8; ++i) {
            for (int n = 0; n < kChildLines; ++n) expected.push_back("worker " + std::to_string(i) + " #" + std::to_string(n));
        }
        // Threads interleave freely, so lines are compared as sorted sets.
        std::sort(messages.begin(), messages.end());
        std::sort(expected.begin(), expected.end());
        // Every line reaches the console, the last ones too, before the process ended.
        EXPECT_EQ(messages.size(), expected.size());
        EXPECT_TRUE(messages == expected);

        // Said once, on standard error.
        if (c.err.empty()) {
            EXPECT_EQ(err, "");
        } else {
            // When anything is said, it is one line starting with the expected text and holding
            // errHolds.
            EXPECT_EQ(splitLines(err, "\n").size(), 1u) << err;
            EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
            EXPECT_NE(err.find(c.errHolds), std::string::npos) << err;
        }
        switch (c.file) {
        case File::written: {
            // The file holds exactly the console's lines.
            auto fileLines = splitLines(readFile(logs() / "app.log"), "\r\n");
            std::sort(fileLines.begin(), fileLines.end());
            std::sort(lines.begin(), lines.end());
            EXPECT_EQ(fileLines, lines);
            break;
        }
        case File::absent:
            // Nothing was written through what stood in the file's place, nor beside it.
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(logs() / "app.log")));
            if (fs::exists(home() / "target")) {
                EXPECT_EQ(readFile(home() / "target"), "not the log's");
            }
            if (fs::is_directory(logs())) {
                EXPECT_TRUE(archiveNames(logs()).empty());
            }
            break;
        case File::full:
            // The read-only folder blocks archiving, so the file stays one line past the limit and
            // no archive appears.
            EXPECT_GT(fs::file_size(logs() / "app.log"), kMax);
            EXPECT_LE(fs::file_size(logs() / "app.log"), kMax + 64) << "one line past the limit at most";
            EXPECT_TRUE(archiveNames(logs()).empty());
            break;
        }
    }
}

}  // namespace
