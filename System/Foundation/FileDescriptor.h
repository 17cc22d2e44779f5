#pragma once

#include <string>

namespace sys {

// An open file descriptor with one owner: closed when the owner goes, handed on by moving.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    // Opens `path` (relative paths against `folderFd`) with close-on-exec added, going on
    // after interruptions. An invalid descriptor on failure, errno set.
    static FileDescriptor open(const std::string& path, int flags, unsigned mode = 0);
    static FileDescriptor openAt(int folderFd, const std::string& path, int flags,
                                 unsigned mode = 0);

    // A new descriptor on the same file, read-only, with a position of its own (a dup would
    // share this one's). Works for a file already removed from its folder. An invalid
    // descriptor on failure, errno set.
    FileDescriptor reopen() const;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }

    // Gives the descriptor up without closing it.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor now, ignoring errors, and takes `fd` in its place.
    void reset(int fd = -1);
    // Closes the descriptor now; false (errno set) when close reports an error, which is
    // where some file systems tell of a failed write. The descriptor is gone either way.
    bool close();

private:
    int fd_ = -1;
};

}  // namespace sys
