/*
 * Tests of FileLock, an advisory lock on a file that is created when missing. A forked Holder
 * process holds one kind of lock, and a thread in the test process asks for a lock on the same
 * file. The blocked request is spotted through /proc/locks, and a signal shows that an interrupted
 * wait is resumed rather than failed. A second test checks that the lock file is created with mode
 * 0600, that errors name the path, and that the folder-relative form refuses a symbolic link.
 */
#include "System/Foundation/FileLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "System/Foundation/Error.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempHome.h"

using sys::FileLock;
using Kind = sys::FileLock::Kind;

namespace {

using corvale::test::eventually;

// The kernel lists a lock request that waits as "N: -> FLOCK ... <dev>:<inode> ...".
bool someoneWaitsFor(const std::string& path) {
    // If the file cannot be stat'ed, the inode is unknown and nobody is counted as waiting.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // The inode is matched with its leading colon and a trailing space, so inode 12 does not match
    // a line for inode 123.
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    // Only blocked requests carry "->", so granted locks on the same inode are ignored.
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    return false;
}

// Another process that holds a lock until told to let go.
class Holder {
public:
    // Two pipes link the processes. The child writes one byte on `ready` once it holds the lock.
    // The parent keeps the write end of `release`, and closing it makes the child's read return 0,
    // so the child exits and its lock goes with it. If a pipe cannot be made, pid_ stays -1 and
    // held() is false.
    Holder(const std::string& path, Kind kind) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char c = 'L';
            try {
                FileLock lock(path, kind);
                // The child leaves through _exit with 1 (report failed) or 2 (lock threw), which
                // skips the destructors and exit handlers it inherited from the test process.
                if (::write(ready[1], &c, 1) != 1) ::_exit(1);
                while (::read(release[0], &c, 1) > 0) {
                }
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 0;
        // If the child dies before writing, the read sees end of file and held_ stays false.
        held_ = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~Holder() {
        // letGo must come first: otherwise the child never stops reading `release`, and waitpid
        // would block for ever.
        letGo();
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }
    void letGo() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// The handler does nothing. Installing it stops SIGUSR1 from ending the process (its default
// action) and lets the signal merely interrupt a blocked flock.
void interrupted(int) {}

class FileLockTest : public corvale::test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // No SA_RESTART: a signal makes a waiting flock fail with EINTR.
        struct sigaction action {};
        action.sa_handler = interrupted;
        ::sigaction(SIGUSR1, &action, &previous_);
    }
    void TearDown() override {
        ::sigaction(SIGUSR1, &previous_, nullptr);
        TempHome::TearDown();
    }
    std::string lockPath() const { return (home() / "store.lock").string(); }

private:
    struct sigaction previous_ {};
};

// For each pair of kinds, the holder takes the first and a thread asks for the second. When the
// two kinds conflict, the test waits until the kernel lists the request as waiting, then
// interrupts the thread. It checks that the request is listed again and only then lets go. The
// thread must end up with the lock and never with an error.
TEST_F(FileLockTest, aLockHeldByAnotherProcessMakesTheIncompatibleWait) {
    struct Case {
        const char* name;
        Kind held, asked;
        bool waits;
    } cases[] = {
        {"exclusive keeps out shared", Kind::exclusive, Kind::shared, true},
        {"exclusive keeps out exclusive", Kind::exclusive, Kind::exclusive, true},
        {"shared keeps out exclusive", Kind::shared, Kind::exclusive, true},
        {"shared admits shared", Kind::shared, Kind::shared, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new holder is made for every case and is destroyed at the end of the iteration, which
        // releases its lock.
        Holder holder(lockPath(), c.held);
        ASSERT_TRUE(holder.held());

        std::atomic<bool> got{false}, failed{false};
        std::thread asker([&] {
            try {
                FileLock lock(lockPath(), c.asked);
                got = true;
            } catch (const sys::Error&) {
                failed = true;
            }
        });
        if (c.waits) {
            ASSERT_TRUE(eventually([&] { return someoneWaitsFor(lockPath()); }));
            EXPECT_FALSE(got.load());
            // An interruption while waiting is no failure: the wait goes on.
            ::pthread_kill(asker.native_handle(), SIGUSR1);
            // After the EINTR, FileLock must have asked again, so a waiting request reappears and
            // the lock is still not granted.
            ASSERT_TRUE(eventually([&] { return someoneWaitsFor(lockPath()); }));
            EXPECT_FALSE(got.load());
            holder.letGo();
        }
        // Compatible cases skip the block above, so the lock must be granted at once.
        EXPECT_TRUE(eventually([&] { return got || failed; }));
        asker.join();
        EXPECT_TRUE(got.load());
        EXPECT_FALSE(failed.load());
    }
}

TEST_F(FileLockTest, theLockFileIsMadeOwnerOnlyAndFailuresNameIt) {
    { FileLock lock(lockPath(), Kind::exclusive); }
    struct stat st {};
    ASSERT_EQ(::stat(lockPath().c_str(), &st), 0);
    // Mode 0600 exactly: no group or other bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string missing = (home() / "no-such-folder" / "store.lock").string();
    try {
        FileLock lock(missing, Kind::shared);
        FAIL() << "expected an error";
    } catch (const sys::Error& e) {
        EXPECT_EQ(e.domain(), sys::NSPOSIXErrorDomain);
        EXPECT_EQ(e.code(), ENOENT);
        // The error names the full path that was asked for, not just the missing folder.
        EXPECT_EQ(e.userInfo().at(sys::NSFilePathErrorKey), missing);
    }

    // Inside a folder, a link in the lock file's place is refused.
    ASSERT_EQ(::symlink(lockPath().c_str(), (home() / "link").c_str()), 0);
    int folder = ::open(home().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The last argument is the path used only for error reports. Through the folder descriptor,
    // "link" must be refused even though its target is the ordinary lock file.
    EXPECT_THROW(FileLock(folder, "link", Kind::exclusive, (home() / "link").string()), sys::Error);
    { FileLock inside(folder, "store.lock", Kind::exclusive, lockPath()); }
    ::close(folder);
}

}  // namespace
