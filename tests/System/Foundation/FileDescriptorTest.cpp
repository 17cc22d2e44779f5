/*
 * Tests of FileDescriptor as the sole owner of a descriptor number. The owner closes the number
 * once, whether it is dropped, moved on, moved over another owner or closed early. Only release
 * leaves the number open. Opening sets close-on-exec, and failure gives an invalid owner with
 * errno from the system call.
 */
#include "System/Foundation/FileDescriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "tests/support/TempHome.h"

using sys::FileDescriptor;

namespace {

// F_GETFD fails with -1 on a number that names no open descriptor, so this asks whether the number
// is open without changing anything.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

class FileDescriptorTest : public corvale::test::TempHome {};

// Each case hands a fresh owner of /dev/null to `act` and keeps what it returns. Once both leave
// the inner scope, the number must be closed in every case except "released".
TEST_F(FileDescriptorTest, theOwnerClosesItsDescriptorOnceAndOnlyItsOwn) {
    struct Case {
        const char* name;
        // Does something with the owner of a fresh descriptor; returns the owner left.
        std::function<FileDescriptor(FileDescriptor&)> act;
        bool openAfterOwnerGoes;
    } cases[] = {
        {"the owner goes", [](FileDescriptor&) { return FileDescriptor(); }, false},
        {"moved on, the new owner goes",
         [](FileDescriptor& fd) { return FileDescriptor(std::move(fd)); }, false},
        {"moved over an owner of another",
         [](FileDescriptor& fd) {
             // This second descriptor is opened only so that the move assignment lands on an owner
             // that already holds something.
             FileDescriptor other = FileDescriptor::open("/dev/null", O_RDONLY);
             other = std::move(fd);
             return other;
         },
         false},
        {"closed early",
         [](FileDescriptor& fd) {
             EXPECT_TRUE(fd.close());
             EXPECT_FALSE(fd.valid());
             return FileDescriptor();
         },
         false},
        {"released",
         [](FileDescriptor& fd) {
             fd.release();
             return FileDescriptor();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int number = -1;
        {
            FileDescriptor owner = FileDescriptor::open("/dev/null", O_RDONLY);
            ASSERT_TRUE(owner.valid());
            number = owner.get();
            // Whatever owner `act` returns must hold the original number, or nothing at all.
            FileDescriptor left = c.act(owner);
            // What was moved from owns nothing, so its going closes nothing.
            if (left.valid()) {
                EXPECT_EQ(left.get(), number);
            }
        }
        // The check runs after the scope, when both `owner` and `left` have been destroyed.
        EXPECT_EQ(isOpen(number), c.openAfterOwnerGoes);
        // A released number belongs to no owner any more, so the test closes it itself to avoid a
        // leak into later cases.
        if (c.openAfterOwnerGoes) ::close(number);
    }
}

// openAt resolves the name relative to the folder descriptor. FD_CLOEXEC must be set even though
// the flags passed do not include O_CLOEXEC.
TEST_F(FileDescriptorTest, opensCloseOnExecAndReportsFailure) {
    writeFile("folder/file.txt", "x");
    FileDescriptor folder = FileDescriptor::open((home() / "folder").string(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(folder);
    FileDescriptor file = FileDescriptor::openAt(folder.get(), "file.txt", O_RDONLY);
    ASSERT_TRUE(file);
    EXPECT_EQ(::fcntl(file.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    FileDescriptor missing = FileDescriptor::openAt(folder.get(), "missing.txt", O_RDONLY);
    EXPECT_FALSE(missing);
    // A failed open yields an owner that tests false, with errno left as the failing call set it.
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
