/*
 * Tests of the file helpers: makeFolders, the atomic replaceFileAtomically in its buffer,
 * streaming and folder-relative forms, and the readers of HOME and the XDG folders. Faults that
 * change the process (mounts, resource limits, permissions) are set up in a forked child through
 * inChildProcess, which sends a text report back over a pipe. A copy of this executable, started
 * with CORVALE_STALLED_WRITER set, turns into a writer stuck halfway through a replacement. This
 * lets a test check which leftover temporaries the next replacement removes.
 */
#include "System/Foundation/FileSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "System/Foundation/Error.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace {

std::string contentsOf(const fs::path& path) {
    // A missing file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    // 07777 keeps the permission, setuid, setgid and sticky bits. The result is 0 when stat fails.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted, so lists can be compared regardless of the order the folder gives.
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the umask for one scope.
class ScopedUmask {
public:
    // umask returns the previous mask, which the destructor puts back.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

// Runs `body` in a child process, where mounts and limits stay, and returns its report:
// empty when all went as expected, "skip: ..." when the machine cannot set the case up.
std::string inChildProcess(const std::function<std::string()>& body) {
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    pid_t pid = ::fork();
    // The child gets a copy of the whole test process. It leaves through _exit so that copy never
    // runs the rest of the tests or their exit handlers. An empty report writes zero bytes.
    if (pid == 0) {
        ::close(report[0]);
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = std::string("threw: ") + e.what();
        }
        if (::write(report[1], text.data(), text.size()) < 0) ::_exit(1);
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char buffer[512];
    // The loop ends when read returns 0, which happens only once every write end is closed. The
    // parent closed its own beforehand so that the child's exit is enough.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that was killed, or exited with a non-zero status, adds a note. This also makes an
    // empty report non-empty.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " (the child process died)";
    return text;
}

bool writeText(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A short write counts as failure.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// In a child process: a fresh tmpfs of `options` on `folder`, in a mount namespace of the
// child's own (and a user namespace too, for a user who is not root). False when the
// machine allows neither.
bool mountTmpfs(const fs::path& folder, const char* options) {
    // Without root, a new user namespace maps root inside to the caller's own ids, for example "0
    // 1000 1" for uid 1000, which is what allows a mount. setgroups is set to "deny" before
    // gid_map is written; its result is not checked.
    if (::geteuid() != 0) {
        const std::string uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", "0 " + uid + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Making every mount private first keeps the tmpfs from appearing in the parent's mount
    // namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
}

// When started as a writer (see spawnStalledWriter), this executable begins replacing the
// file named in the variable, writes half its contents, says so by making "<file>.ready",
// and then waits to be killed: a save caught midway.
int runAsStalledWriterIfAsked() {
    // In ordinary runs the variable is unset and nothing happens.
    const char* target = std::getenv("CORVALE_STALLED_WRITER");
    if (!target) return 0;
    const std::string path = target;
    try {
        sys::replaceFileAtomically(
            path,
            [&](int fd) {
                const std::string half(100000, 'h');
                if (!sys::writeAll(fd, half.data(), half.size())) return false;
                std::ofstream(path + ".ready") << "midway";
                // pause() returns only for a handled signal, and the loop goes back to waiting, so
                // the process ends only when killed. Neither `return true` nor the replacement's
                // rename is ever reached.
                for (;;) ::pause();
                return true;
            },
            0600, sys::Durability::none);
    } catch (...) {
    }
    // _Exit(1) is reached only if the replacement throws or returns, and it skips every handler so
    // the test runner never starts in this copy.
    std::_Exit(1);
}
// A global initializer runs before main, so a copy started as a writer turns into one before any
// test code runs.
const int stalledWriterExit = runAsStalledWriterIfAsked();

// A stalled writer, killed at the latest when the test ends however it ends.
class StalledWriter {
public:
    explicit StalledWriter(const fs::path& target)
        : pid_(corvale::test::spawnSelf("stalled-writer", "CORVALE_STALLED_WRITER", target.string())) {}
    ~StalledWriter() { kill(); }
    bool started() const { return pid_ > 0; }
    // SIGKILL gives the writer no chance to clean up, so its temporary is left as it was. waitpid
    // reaps the process, and pid_ = -1 keeps the destructor from killing it twice.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_;
};

class FileSupportTest : public corvale::test::TempHome {};

// A mode given is applied to every new level regardless of the umask. Without a mode, the umask
// applies: 0777 with umask 027 gives 0750. Folders that already exist keep 0755, and a trailing
// slash changes nothing.
TEST_F(FileSupportTest, foldersAreMadeWithTheModeAskedForAndExistingOnesLeftAlone) {
    struct Case {
        const char* name;
        std::vector<std::string> existing;  // made first, 0755
        std::string make;
        std::optional<unsigned> mode;
        mode_t umask;
        std::map<std::string, unsigned> modes;  // afterwards
    } cases[] = {
        {"every new level gets the mode", {}, "a/b/c", 0750, 022,
         {{"a", 0750}, {"a/b", 0750}, {"a/b/c", 0750}}},
        {"a strict umask does not narrow it", {}, "a/b", 0755, 077, {{"a", 0755}, {"a/b", 0755}}},
        {"without a mode the umask applies", {}, "a/b", std::nullopt, 027,
         {{"a", 0750}, {"a/b", 0750}}},
        {"existing folders above keep theirs", {"a", "a/b"}, "a/b/c/d", 0700, 022,
         {{"a", 0755}, {"a/b", 0755}, {"a/b/c", 0700}, {"a/b/c/d", 0700}}},
        {"an existing folder is no error and keeps its mode", {"a"}, "a", 0700, 022, {{"a", 0755}}},
        {"a trailing slash names the same folder", {}, "a/b/", 0700, 022,
         {{"a", 0700}, {"a/b", 0700}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = home() / "folders";
        // Every case starts from an empty root.
        fs::remove_all(root);
        fs::create_directory(root);
        for (const auto& folder : c.existing) {
            fs::create_directory(root / folder);
            fs::permissions(root / folder, static_cast<fs::perms>(0755));
        }
        {
            // The mask holds only while makeFolders runs and is restored before the checks.
            ScopedUmask mask(c.umask);
            sys::makeFolders((root / c.make).string(), c.mode);
        }
        for (const auto& [folder, mode] : c.modes) {
            SCOPED_TRACE(folder);
            EXPECT_TRUE(fs::is_directory(root / folder));
            EXPECT_EQ(modeOf(root / folder), mode);
        }
    }
}

// The error names the component that is in the way: the file itself when it stands where the
// folder goes (FileExists), or the file above when the target is deeper (NoSuchFile). Making
// "file/sub/deeper" reports ".../file". The file is left untouched either way.
TEST_F(FileSupportTest, aFolderThatCannotBeMadeIsReportedByName) {
    writeFile("file", "in the way");
    struct Case {
        const char* name;
        std::string make;
        long code;
        std::string reported;
    } cases[] = {
        {"a file where the folder should be", "file", sys::NSFileWriteFileExistsError, "file"},
        {"a file above it", "file/sub/deeper", sys::NSFileNoSuchFileError, "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            sys::makeFolders((home() / c.make).string(), 0700);
            FAIL() << "expected an error";
        } catch (const sys::Error& e) {
            EXPECT_EQ(e.domain(), sys::NSCocoaErrorDomain);
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.userInfo().at(sys::NSFilePathErrorKey), (home() / c.reported).string());
        }
    }
    EXPECT_EQ(contentsOf(home() / "file"), "in the way");
}

TEST_F(FileSupportTest, anAtomicReplacementWritesTheWholeFileWithItsMode) {
    // Under umask 077, a new file would lose 0644's group and other bits unless the mode is set
    // explicitly.
    ScopedUmask mask(077);
    writeFile("settings", std::string(10000, 'x'));
    for (auto durability : {sys::Durability::none, sys::Durability::durable}) {
        for (unsigned mode : {0600u, 0644u}) {
            SCOPED_TRACE(mode);
            const std::string text = "new " + std::to_string(mode);
            sys::replaceFileAtomically((home() / "settings").string(), text.data(), text.size(),
                                       mode, durability);
            EXPECT_EQ(contentsOf(home() / "settings"), text);
            EXPECT_EQ(modeOf(home() / "settings"), mode);
        }
    }
    // The same inside an open folder.
    int folder = ::open(home().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The folder-relative form takes the name within the folder, plus the full path for error
    // reports.
    sys::replaceFileAtomically(folder, "settings", "at", 2, 0600, sys::Durability::durable,
                               (home() / "settings").string());
    ::close(folder);
    EXPECT_EQ(contentsOf(home() / "settings"), "at");
    // No temporary may remain beside "settings".
    EXPECT_EQ(namesIn(home()), (std::vector<std::string>{".cache", ".config", ".local", "run",
                                                         "settings"}));
}

// Contents streamed by a writer: all of it on success; on its failure the old file stays
// whole, no temporary is left, and the writer's errno is what is reported.
TEST_F(FileSupportTest, aStreamedReplacementIsWholeOrNotAtAll) {
    writeFile("data", "old");
    const std::string path = (home() / "data").string();
    // The writer streams into the temporary through its descriptor. Returning true after both
    // writes installs "first second".
    sys::replaceFileAtomically(
        path, [](int fd) { return sys::writeAll(fd, "first ", 6) && sys::writeAll(fd, "second", 6); },
        0600, sys::Durability::none);
    EXPECT_EQ(contentsOf(home() / "data"), "first second");
    try {
        sys::replaceFileAtomically(
            path,
            [](int fd) {
                sys::writeAll(fd, "half", 4);
                // The writer fails after a partial write with its own errno. The error must name
                // the target path, and the half-written temporary must be gone.
                errno = EIO;
                return false;
            },
            0600, sys::Durability::durable);
        ADD_FAILURE() << "a failed writer was taken for success";
    } catch (const sys::Error& error) {
        EXPECT_EQ(error.userInfo().at(sys::NSFilePathErrorKey), path);
    }
    EXPECT_EQ(contentsOf(home() / "data"), "first second");
    EXPECT_EQ(namesIn(home()), (std::vector<std::string>{".cache", ".config", ".local", "data", "run"}));
}

TEST_F(FileSupportTest, aFailedReplacementLeavesTheOldFileWholeAndNoTemporary) {
    const std::string old = "the old settings, whole";
    using WriteOld = std::function<void()>;
    // Static, so the captureless lambdas below can fill and empty it.
    static std::vector<int> spareDescriptors;
    struct Case {
        const char* name;
        // In the child: writes the old file and sets the fault up; "" or "skip: why".
        std::function<std::string(const fs::path&, const WriteOld&)> setUp;
        std::function<void()> lift;  // undoes what would keep the checks from reading
        std::size_t newSize;
        // The codes accepted as the right report for this fault.
        std::set<long> codes;
    } cases[] = {
        {"a read-only folder",
         [](const fs::path& folder, const WriteOld& writeOld) -> std::string {
             // The old file is written after the mount, so it lives on the tmpfs that is then made
             // read-only.
             const bool tmpfs = mountTmpfs(folder, "size=1m");
             writeOld();
             if (tmpfs)
                 return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                                nullptr) == 0
                            ? ""
                            : "skip: the tmpfs cannot be made read-only";
             if (::geteuid() == 0) return "skip: root writes into read-only folders";
             // Without a tmpfs, a 0555 folder blocks creating the temporary for anyone but root.
             return ::chmod(folder.c_str(), 0555) == 0 ? "" : "skip: no read-only folder";
         },
         nullptr, 100, {sys::NSFileWriteNoPermissionError}},
        // A tiny tmpfs runs out of space midway; where none can be mounted, a limit on the
        // file size stops the write midway instead.
        {"a full file system",
         [](const fs::path& folder, const WriteOld& writeOld) -> std::string {
             const bool tmpfs = mountTmpfs(folder, "size=64k");
             writeOld();
             if (tmpfs) return "";
             ::signal(SIGXFSZ, SIG_IGN);
             struct rlimit limit {};
             ::getrlimit(RLIMIT_FSIZE, &limit);
             // The file-size limit is 64 KiB, while the new contents are 1 MiB (1 << 20), so the
             // write is cut off midway.
             limit.rlim_cur = 64 * 1024;
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "skip: no file-size limit";
         },
         nullptr, std::size_t{1} << 20,
         {sys::NSFileWriteOutOfSpaceError, sys::NSFileWriteUnknownError}},
        {"no descriptor left for the temporary file",
         [](const fs::path&, const WriteOld& writeOld) -> std::string {
             writeOld();
             struct rlimit limit {};
             ::getrlimit(RLIMIT_NOFILE, &limit);
             limit.rlim_cur = 64;
             if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "skip: no descriptor limit";
             // dup(0) is repeated until it fails, which uses up every descriptor under the limit
             // of 64, so the temporary cannot be opened.
             for (int fd; (fd = ::dup(0)) >= 0;) spareDescriptors.push_back(fd);
             return "";
         },
         [] {
             // The spare descriptors are closed again so the checks after the failure can open
             // files.
             for (int fd : spareDescriptors) ::close(fd);
         },
         100, {sys::NSFileWriteUnknownError}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = home() / "replaced";
        fs::remove_all(folder);
        fs::create_directory(folder);
        const fs::path file = folder / "settings";
        // In the child: set up the fault, attempt the replacement, lift the fault, then report
        // what went wrong. An empty report means the replacement failed with an expected code, the
        // old file is intact and no other name is left.
        std::string report = inChildProcess([&]() -> std::string {
            std::string setUp = c.setUp(folder, [&] { std::ofstream(file) << old; });
            if (!setUp.empty()) return setUp;
            const std::string bytes(c.newSize, 'n');
            std::string outcome;
            try {
                sys::replaceFileAtomically(file.string(), bytes.data(), bytes.size(), 0600,
                                           sys::Durability::durable);
                outcome = "the replacement succeeded";
            } catch (const sys::Error& e) {
                // An expected code leaves the outcome empty; any other code is reported with its
                // text.
                if (!c.codes.count(e.code()))
                    outcome = "code " + std::to_string(e.code()) + ": " + e.localizedDescription();
            }
            if (c.lift) c.lift();
            if (contentsOf(file) != old) outcome += " The old file changed.";
            for (const auto& name : namesIn(folder))
                if (name != "settings") outcome += " Left behind: " + name + ".";
            return outcome;
        });
        // A chmod made by the child persists in the parent's folder and would stop remove_all in
        // the next case.
        fs::permissions(folder, fs::perms::owner_all);  // a fault may have closed it
        // A skip is printed rather than failed, since some machines cannot set the fault up at
        // all.
        if (report.rfind("skip:", 0) == 0) {
            std::cerr << c.name << ": " << report << "\n";
            continue;
        }
        EXPECT_EQ(report, "");
    }

    // A rename refused at the last step: a folder stands where the file goes.
    writeFile("taken/inner", "kept");
    // The temporary is written, but the rename onto a folder fails at the very end.
    EXPECT_THROW(sys::replaceFileAtomically((home() / "taken").string(), "x", 1, 0600,
                                            sys::Durability::none),
                 sys::Error);
    EXPECT_EQ(contentsOf(home() / "taken/inner"), "kept");
    // Even after a rename fails, no name beginning with the temporary prefix of "taken" may
    // remain.
    for (const auto& name : namesIn(home()))
        EXPECT_EQ(name.find(sys::temporaryFilePrefix("taken")), std::string::npos) << name;
}

// A writer killed between writing its temporary file and renaming it leaves the file behind;
// the next replacement of the same file removes it, but never the temporary of a writer that
// is still at work, in another process.
TEST_F(FileSupportTest, theNextReplacementRemovesKilledWritersTemporariesButNotARunningOnes) {
    const fs::path target = home() / "state.json";
    const std::string prefix = sys::temporaryFilePrefix("state.json");
    auto temporaries = [&] {
        std::vector<std::string> names;
        for (const auto& name : namesIn(home()))
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        return names;
    };
    // This name has the form of another file's temporary. It must survive, since only temporaries
    // of "state.json" are considered.
    writeFile(".other.json.tmp-0a1b2c", "another file's");
    StalledWriter killed(target);
    ASSERT_TRUE(killed.started());
    ASSERT_TRUE(corvale::test::eventually([&] { return fs::exists(target.string() + ".ready"); }));
    fs::remove(target.string() + ".ready");
    killed.kill();
    const auto leftByKilled = temporaries();
    // A killed writer leaves exactly one temporary behind.
    ASSERT_EQ(leftByKilled.size(), 1u);

    StalledWriter running(target);
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(corvale::test::eventually([&] { return fs::exists(target.string() + ".ready"); }));
    // The running writer's temporary is whichever one is not the killed writer's.
    const auto inFlight = [&] {
        auto names = temporaries();
        names.erase(std::remove(names.begin(), names.end(), leftByKilled.front()), names.end());
        return names;
    }();
    ASSERT_EQ(inFlight.size(), 1u);

    // This replacement must remove the killed writer's temporary, keep the running writer's with
    // its 100000 'h' bytes, and still install "mine".
    sys::replaceFileAtomically(target.string(), "mine", 4, 0600, sys::Durability::none);
    EXPECT_EQ(contentsOf(target), "mine");
    EXPECT_EQ(temporaries(), inFlight) << "the killed writer's goes, the running writer's stays";
    EXPECT_EQ(contentsOf(home() / inFlight.front()), std::string(100000, 'h'));

    running.kill();
    // Once the second writer is killed too, its temporary is left over as well, and this
    // replacement removes it.
    sys::replaceFileAtomically(target.string(), "again", 5, 0600, sys::Durability::durable);
    EXPECT_EQ(contentsOf(target), "again");
    EXPECT_TRUE(temporaries().empty());
    EXPECT_TRUE(fs::exists(home() / ".other.json.tmp-0a1b2c")) << "another file's temporary is not ours to judge";
}

// Two writers of one process: a replacement made while another thread's is midway leaves
// that one's temporary alone, and both renames succeed.
TEST_F(FileSupportTest, aReplacementLeavesAnotherThreadsTemporaryInFlightAlone) {
    const fs::path target = home() / "shared.json";
    std::promise<void> midway, goOn;
    auto resume = goOn.get_future().share();
    std::string slowFailure;
    std::thread slow([&] {
        try {
            sys::replaceFileAtomically(
                target.string(),
                [&](int fd) {
                    // The writer is now inside its temporary; the main thread's replacement runs
                    // while this one waits.
                    midway.set_value();
                    resume.wait();
                    return sys::writeAll(fd, "slow", 4);
                },
                0600, sys::Durability::none);
        } catch (const sys::Error& error) {
            slowFailure = error.localizedDescription();
        }
    });
    midway.get_future().wait();
    // The quick replacement must not remove the slow thread's temporary.
    sys::replaceFileAtomically(target.string(), "quick", 5, 0600, sys::Durability::none);
    EXPECT_EQ(contentsOf(target), "quick");
    goOn.set_value();
    slow.join();
    EXPECT_EQ(slowFailure, "");
    // The slow thread renames last, so its contents win. The listing after the join shows no
    // temporary left by either thread.
    EXPECT_EQ(contentsOf(target), "slow");
    EXPECT_EQ(namesIn(home()), (std::vector<std::string>{".cache", ".config", ".local", "run", "shared.json"}));
}

// Absolute values are used with any trailing slash dropped; unset, empty or relative values are
// ignored. HOME then falls back to the home in the password database. The XDG data, config and
// cache folders fall back to fixed places under the home, and the runtime folder has no fallback
// (nullopt). Each reader is checked against its own variable.
TEST_F(FileSupportTest, theHomeAndTheXDGFoldersFollowTheBaseDirectoryRules) {
    // Put back before the home goes, so nothing is made in it afterwards.
    corvale::test::ScopedEnvironment env;
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string database = entry->pw_dir;
    const std::string h = home().string();
    struct Case {
        const char* variable;
        std::optional<std::string> value;
        std::optional<std::string> expected;
    };
    // Settings accumulate from case to case. The fifth case sets HOME to the test home, and the
    // XDG defaults after it are expected under that home.
    const Case cases[] = {
        {"HOME", "/home/someone/", "/home/someone"},
        {"HOME", std::nullopt, database},
        {"HOME", "", database},
        {"HOME", "relative/home", database},
        {"HOME", h, h},  // the defaults below stand in this home
        {"XDG_DATA_HOME", "/srv/data", "/srv/data"},
        {"XDG_DATA_HOME", "/srv/data/", "/srv/data"},
        {"XDG_DATA_HOME", std::nullopt, h + "/.local/share"},
        {"XDG_DATA_HOME", "", h + "/.local/share"},
        {"XDG_DATA_HOME", "relative/data", h + "/.local/share"},
        {"XDG_CONFIG_HOME", "/srv/config", "/srv/config"},
        {"XDG_CONFIG_HOME", std::nullopt, h + "/.config"},
        {"XDG_CONFIG_HOME", "", h + "/.config"},
        {"XDG_CONFIG_HOME", "relative/config", h + "/.config"},
        {"XDG_CACHE_HOME", "/srv/cache", "/srv/cache"},
        {"XDG_CACHE_HOME", std::nullopt, h + "/.cache"},
        {"XDG_CACHE_HOME", "", h + "/.cache"},
        {"XDG_CACHE_HOME", "relative/cache", h + "/.cache"},
        {"XDG_RUNTIME_DIR", "/run/user/1000", "/run/user/1000"},
        // The rules give the runtime folder no default: the caller picks its own.
        {"XDG_RUNTIME_DIR", std::nullopt, std::nullopt},
        {"XDG_RUNTIME_DIR", "", std::nullopt},
        {"XDG_RUNTIME_DIR", "relative/run", std::nullopt},
    };
    const std::map<std::string, std::function<std::optional<std::string>()>> readers = {
        {"HOME", sys::realHomeDirectory},
        {"XDG_DATA_HOME", sys::xdgDataHome},
        {"XDG_CONFIG_HOME", sys::xdgConfigHome},
        {"XDG_CACHE_HOME", sys::xdgCacheHome},
        {"XDG_RUNTIME_DIR", sys::xdgRuntimeDirectory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value.value_or("(unset)"));
        // nullopt unsets the variable; any other value, including "", sets it.
        env.set(c.variable, c.value);
        EXPECT_EQ(readers.at(c.variable)(), c.expected);
    }
}

}  // namespace
