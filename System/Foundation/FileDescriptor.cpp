#include "System/Foundation/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

FileDescriptor FileDescriptor::open(const std::string& path, int flags, unsigned mode) {
    return openAt(AT_FDCWD, path, flags, mode);
}

FileDescriptor FileDescriptor::openAt(int folderFd, const std::string& path, int flags,
                                      unsigned mode) {
    for (;;) {
        int fd = ::openat(folderFd, path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) return FileDescriptor(fd);
        // Opening a FIFO or a slow device may be interrupted.
        if (errno != EINTR) return FileDescriptor();
    }
}

FileDescriptor FileDescriptor::reopen() const {
    if (fd_ < 0) {
        errno = EBADF;
        return FileDescriptor();
    }
    return open("/proc/self/fd/" + std::to_string(fd_), O_RDONLY);
}

void FileDescriptor::reset(int fd) {
    // Linux releases the descriptor even when close fails, so it is never closed twice.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool FileDescriptor::close() {
    if (fd_ < 0) return true;
    return ::close(release()) == 0;
}

}  // namespace sys
