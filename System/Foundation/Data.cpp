/*
 * Reads and writes whole files for Data with POSIX calls, turning each failure's errno into a
 * sys::Error through fileError. contentsOf streams the file in 64 KiB chunks and enforces the byte
 * limit as it goes. write either hands the bytes to replaceFileAtomically or truncates and
 * rewrites the file in place. Every error path closes the descriptor before throwing.
 */
#include "System/Foundation/Data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "System/Foundation/Error.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/URL.h"

namespace sys {

namespace {

Error readError(int err, const std::string& path) {
    return fileError(err, path, FileOperation::read);
}

Error writeError(int err, const std::string& path) {
    return fileError(err, path, FileOperation::write);
}

}  // namespace

Data::Data(const void* bytes, std::size_t count)
    : bytes_(static_cast<const std::uint8_t*>(bytes),
             static_cast<const std::uint8_t*>(bytes) + count) {}

void Data::append(const void* bytes, std::size_t count) {
    auto p = static_cast<const std::uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), p, p + count);
}

Data Data::contentsOf(const URL& url, std::size_t maxBytes) {
    const std::string path = url.path();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw readError(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved first because close may overwrite it.
        int err = errno;
        ::close(fd);
        throw readError(err, path);
    }
    // A directory can be opened read-only, so it is rejected explicitly with EISDIR.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw readError(EISDIR, path);
    }
    Data data;
    // The size is only a reservation hint, used for regular files within the limit; pipes and
    // special files are still read until end of file, whatever fstat reports.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= maxBytes)
        data.bytes_.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            throw readError(err, path);
        }
        if (n == 0) break;
        // The limit is checked before appending, so data never exceeds maxBytes. With maxBytes
        // 100000 and a 150000-byte file, the second 65536-byte chunk would make 131072 and throws
        // NSFileReadTooLargeError.
        if (data.count() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            throw Error(NSCocoaErrorDomain, NSFileReadTooLargeError,
                        {{NSLocalizedDescriptionKey, "The file is too large: " + path},
                         {NSFilePathErrorKey, path}});
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

void Data::write(const URL& url, WritingOptions options) const {
    const std::string path = url.path();
    // Atomic writes always use mode 0644 and the durable setting.
    if (options == WritingOptions::atomic) {
        replaceFileAtomically(path, bytes(), count(), 0644, Durability::durable);
        return;
    }
    // Truncation happens at open, before any byte is written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw writeError(errno, path);
    if (!writeAll(fd, bytes(), count())) {
        int err = errno;
        ::close(fd);
        throw writeError(err, path);
    }
    // close can report a write error the file system deferred, so its failure is thrown as well.
    if (::close(fd) != 0) throw writeError(errno, path);
}

}  // namespace sys
