#include "System/Foundation/FileSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "System/Foundation/FileDescriptor.h"
#include "System/Foundation/SecureRandom.h"

namespace sys {

namespace {

// "/a/b/" and "/a/b" name the same folder; paths built on either must not differ.
std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string parentFolder(const std::string& path) {
    std::string p = trimmed(path);
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The variable's value when it is an absolute path; the base-directory rules say to ignore
// a relative one.
std::optional<std::string> absolutePathIn(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/') return std::nullopt;
    return trimmed(value);
}

std::string baseFolder(const char* variable, const char* belowHome) {
    if (auto value = absolutePathIn(variable)) return *value;
    std::string home = realHomeDirectory();
    return (home == "/" ? "" : home) + "/" + belowHome;
}

}  // namespace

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

long long readAt(int fd, std::uint64_t offset, void* into, std::size_t count) {
    auto* out = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

void copyFileContents(int from, int to, std::uint64_t count, const std::string& path,
                      const std::function<void(std::uint64_t copied)>& copied) {
    off_t offset = 0;
    bool inKernel = true;
    // Smaller steps when someone watches, so a large file reports more than once.
    const std::uint64_t step = copied ? (std::uint64_t{8} << 20) : (std::uint64_t{1} << 30);
    while (static_cast<std::uint64_t>(offset) < count) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - static_cast<std::uint64_t>(offset), step));
        ssize_t n;
        if (inKernel) {
            n = ::copy_file_range(from, &offset, to, nullptr, want, 0);
            // Across file systems on older kernels, or where the file system has no copy.
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            n = ::sendfile(to, from, &offset, want);
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fileError(errno, path, FileOperation::write);
        }
        if (n == 0)
            throw Error::withDescription(NSCocoaErrorDomain, NSFileReadCorruptFileError,
                                         "The file ended before all of its data was copied to \u201c" + path + "\u201d.");
        if (copied) copied(static_cast<std::uint64_t>(offset));
    }
}

std::vector<std::string> makeFolders(const std::string& path, std::optional<unsigned> mode) {
    struct stat st {};
    if (path.empty()) throw fileError(ENOENT, path, FileOperation::write);
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        throw fileError(EEXIST, path, FileOperation::write);
    }
    std::vector<std::string> missing;
    for (std::string p = trimmed(path); p != "/" && p != "."; p = parentFolder(p)) {
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) throw fileError(ENOTDIR, p, FileOperation::write);
            break;
        }
        missing.push_back(p);
    }
    const mode_t requested = mode ? static_cast<mode_t>(*mode) : 0777;
    std::vector<std::string> made;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), requested) == 0) {
            made.push_back(*it);
            // mkdir narrows the mode by the umask; a mode asked for is set exactly.
            if (mode && ::chmod(it->c_str(), requested) != 0)
                throw fileError(errno, *it, FileOperation::write);
        } else if (errno != EEXIST || !isFolder(*it)) {
            // Only another process making the same folder meanwhile is no failure.
            throw fileError(errno, *it, FileOperation::write);
        }
    }
    return made;
}

std::string temporaryFilePrefix(const std::string& name) { return "." + name + ".tmp-"; }

namespace {

// A writer holds a write lock on its temporary file from its creation until the rename;
// the kernel lets it go when the writer dies. So a temporary that can be locked belongs to no
// live writer. The locks are open-file-description locks: unlike flock, which NFS turns into
// per-process locks, they keep two writers of one process apart on every file system, and
// a sweep's own descriptor closing never lets a writer's lock go.
int lockWholeFile(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock);
}

// Locks the new temporary as in flight. False when a sweep took it between its creation
// and the lock (it removes it): the writer then picks another name. Where the file system
// has no such locks the writer goes on unlocked, and sweeps there leave every temporary
// alone.
bool lockInFlight(int fd) {
    if (lockWholeFile(fd, F_WRLCK) != 0) return errno != EAGAIN && errno != EACCES;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

}  // namespace

void removeStaleTemporaries(int folderFd, const std::string& name) {
    FileDescriptor listing = FileDescriptor::openAt(folderFd, ".", O_RDONLY | O_DIRECTORY);
    if (!listing) return;  // a folder that may be written but not listed
    DIR* dir = ::fdopendir(listing.get());
    if (!dir) return;
    listing.release();
    const std::string prefix = temporaryFilePrefix(name);
    while (const struct dirent* entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name).substr(0, prefix.size()) != prefix) continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        // Never follows a link nor waits on a device or a pipe put there.
        FileDescriptor file =
            FileDescriptor::openAt(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        struct stat held {}, named {};
        if (!file || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
        // A read lock is refused while a writer holds its write lock.
        if (lockWholeFile(file.get(), F_RDLCK) != 0) continue;  // in flight, or no locks here
        // Only the file locked, not one that took its name meanwhile.
        if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

TemporaryFile createTemporaryFile(int folderFd, const std::string& name, const std::string& path) {
    TemporaryFile temp;
    for (int attempt = 1; !temp.fd; ++attempt) {
        temp.name = temporaryFilePrefix(name) + SecureRandom::hex(6);
        temp.fd = FileDescriptor::openAt(folderFd, temp.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (!temp.fd && (errno != EEXIST || attempt == 100))
            throw fileError(errno, path, FileOperation::write);
        if (temp.fd && !lockInFlight(temp.fd.get())) {
            temp.fd.reset();
            if (attempt == 100) throw fileError(EBUSY, path, FileOperation::write);
        }
    }
    return temp;
}

void replaceFileAtomically(int folderFd, const std::string& name, const ContentWriter& write,
                           unsigned mode, Durability durability, const std::string& path) {
    removeStaleTemporaries(folderFd, name);
    TemporaryFile created = createTemporaryFile(folderFd, name, path);
    const std::string temp = std::move(created.name);
    FileDescriptor fd = std::move(created.fd);
    // Holds the lock once the writing descriptor is closed, until the rename is done.
    FileDescriptor lockHolder(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    auto failure = [&](int err) {
        fd.reset();
        ::unlinkat(folderFd, temp.c_str(), 0);
        return fileError(err, path, FileOperation::write);
    };
    if (!lockHolder) throw failure(errno);
    const bool durable = durability == Durability::durable;
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) throw failure(errno);
    if (!write(fd.get())) throw failure(errno);
    if (durable && ::fsync(fd.get()) != 0) throw failure(errno);
    if (!fd.close()) throw failure(errno);
    if (::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0) throw failure(errno);
    lockHolder.reset();
    if (durable) {
        // The rename itself lasts only once the folder is flushed. A folder opened for
        // lookups only cannot be flushed; it is opened again for that.
        if (::fsync(folderFd) != 0 && errno == EBADF) {
            FileDescriptor folder = FileDescriptor::openAt(folderFd, ".", O_RDONLY | O_DIRECTORY);
            if (folder) ::fsync(folder.get());
        }
    }
}

void replaceFileAtomically(int folderFd, const std::string& name, const void* bytes,
                           std::size_t count, unsigned mode, Durability durability,
                           const std::string& path) {
    replaceFileAtomically(
        folderFd, name, [bytes, count](int fd) { return writeAll(fd, bytes, count); }, mode,
        durability, path);
}

void replaceFileAtomically(const std::string& path, const void* bytes, std::size_t count,
                           unsigned mode, Durability durability) {
    replaceFileAtomically(
        path, [bytes, count](int fd) { return writeAll(fd, bytes, count); }, mode, durability);
}

void replaceFileAtomically(const std::string& path, const ContentWriter& write, unsigned mode,
                           Durability durability) {
    auto slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Opened for reading, so a durable replacement can flush it; a folder that may be written
    // but not listed is opened for lookups alone.
    FileDescriptor folderFd = FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY);
    if (!folderFd && errno == EACCES) folderFd = FileDescriptor::open(folder, O_PATH | O_DIRECTORY);
    if (!folderFd) throw fileError(errno, path, FileOperation::write);
    replaceFileAtomically(folderFd.get(), name, write, mode, durability, path);
}

std::string realHomeDirectory() {
    if (auto home = absolutePathIn("HOME")) return *home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return trimmed(result->pw_dir);
    return "/";
}

std::string xdgDataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }

std::string xdgConfigHome() { return baseFolder("XDG_CONFIG_HOME", ".config"); }

std::string xdgCacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

std::optional<std::string> xdgRuntimeDirectory() { return absolutePathIn("XDG_RUNTIME_DIR"); }

namespace {

// The user's own folder, then each absolute folder of the list in `variable` (else
// `fallback`), without repeats.
std::vector<std::string> xdgSearchPath(std::string own, const char* variable, std::string_view fallback) {
    std::vector<std::string> folders{std::move(own)};
    const char* value = std::getenv(variable);
    std::string_view list = value && *value ? value : fallback;
    while (!list.empty()) {
        const auto colon = list.find(':');
        const auto entry = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (entry.empty() || entry.front() != '/') continue;
        auto folder = trimmed(std::string(entry));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    return folders;
}

}  // namespace

std::vector<std::string> xdgDataSearchPath() {
    return xdgSearchPath(xdgDataHome(), "XDG_DATA_DIRS", "/usr/local/share/:/usr/share/");
}

std::vector<std::string> xdgConfigSearchPath() { return xdgSearchPath(xdgConfigHome(), "XDG_CONFIG_DIRS", "/etc/xdg"); }

std::optional<std::string> executableOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const char* value = std::getenv("PATH");
    std::string_view list = value ? value : "";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string folder(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        // A relative entry would depend on where we happen to stand.
        if (folder.empty() || folder.front() != '/') continue;
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace sys
