#include "System/Foundation/FileSupport.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sys {

Error fileError(int err, const std::string& path, FileOperation operation) {
    long code;
    const char* verb;
    if (operation == FileOperation::read) {
        verb = "opened";
        code = (err == ENOENT || err == ENOTDIR) ? NSFileReadNoSuchFileError
               : (err == EACCES || err == EPERM) ? NSFileReadNoPermissionError
                                                 : NSFileReadUnknownError;
    } else {
        verb = operation == FileOperation::write    ? "saved"
               : operation == FileOperation::remove ? "removed"
               : operation == FileOperation::move   ? "moved"
                                                    : "copied";
        code = (err == ENOENT || err == ENOTDIR)                 ? NSFileNoSuchFileError
               : (err == EACCES || err == EPERM || err == EROFS) ? NSFileWriteNoPermissionError
               : err == EEXIST                                   ? NSFileWriteFileExistsError
               : (err == ENOSPC || err == EDQUOT)                ? NSFileWriteOutOfSpaceError
               : err == ENAMETOOLONG                             ? NSFileWriteInvalidFileNameError
                                                                 : NSFileWriteUnknownError;
    }
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto slash = trimmed.rfind('/');
    std::string name =
        "\u201c" + (slash == std::string::npos ? trimmed : trimmed.substr(slash + 1)) + "\u201d";
    std::string text;
    if (err == ENOENT)
        text = "The file " + name + " couldn\u2019t be " + verb + " because there is no such file.";
    else if (err == EEXIST)
        text = name + " couldn\u2019t be " + verb +
               " because an item with the same name already exists.";
    else if (err == EACCES || err == EPERM)
        text = "The file " + name + " couldn\u2019t be " + verb +
               " because you don\u2019t have permission to access it.";
    else
        text = "The file " + name + " couldn\u2019t be " + verb + ": " + std::strerror(err) + ".";
    return Error(NSCocoaErrorDomain, code,
                 {{NSLocalizedDescriptionKey, text}, {NSFilePathErrorKey, path}});
}

bool writeAll(int fd, const void* bytes, std::size_t count) {
    auto p = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t n = ::write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, Data& into) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        into.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace sys
