/*
 * Both constructors open the lock file and leave acquire to act on the result. An open failure is
 * thrown with the errno from that open, and flock is retried while signals interrupt it.
 */
#include "System/Foundation/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "System/Foundation/Error.h"

namespace sys {

FileLock::FileLock(const std::string& path, Kind kind)
    : fd_(FileDescriptor::open(path, O_RDWR | O_CREAT, 0600)), kind_(kind) {
    acquire(path);
}

FileLock::FileLock(int folderFd, const std::string& name, Kind kind, const std::string& path)
    : fd_(FileDescriptor::openAt(folderFd, name, O_RDWR | O_CREAT | O_NOFOLLOW, 0600)),
      kind_(kind) {
    acquire(path);
}

void FileLock::acquire(const std::string& path) {
    if (!fd_) throw Error::posix(errno, path);
    // flock blocks until the lock is granted; only EINTR restarts the wait.
    while (::flock(fd_.get(), kind_ == Kind::exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) throw Error::posix(errno, path);
    }
}

}  // namespace sys
