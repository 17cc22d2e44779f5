#include "CorvaleKit/foundation/DataExt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "System/Foundation/Error.h"

namespace corvale {

void append(const sys::Data& data, const sys::URL& fileURL) {
    const std::string path = fileURL.path();
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file is created; any other refusal (no permission, a folder) is
        // reported, since writing a new file over one we may not open would lose it.
        if (errno == ENOENT) {
            data.write(fileURL, sys::Data::WritingOptions::atomic);
            return;
        }
        throw sys::Error::posix(errno, path);
    }
    const auto* p = data.bytes();
    std::size_t left = data.count();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            throw sys::Error::posix(err, path);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && errno != EINTR) throw sys::Error::posix(errno, path);
}

}  // namespace corvale
