/*
 * Implements FileManager on POSIX calls and std::filesystem, with helpers in an unnamed namespace.
 * copyTree recurses for copyItem and for moveItem across devices, listFolder feeds
 * contentsOfDirectory and enumerate, and userDomainPath maps search-path folders onto XDG
 * locations or a bundle-style home. Most failures become sys::Error through fileError, carrying
 * the errno, path and operation. fileExists, the is…File queries, createFile and contents answer
 * false or nullopt instead of throwing. defaultManager hands out one shared instance, made on
 * first use.
 */
#include "System/Foundation/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "System/Foundation/Bundle.h"
#include "System/Foundation/Container.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/UbiquitousStore.h"

namespace sys {

namespace {

using Op = FileOperation;

// Drops trailing slashes, then takes the part after the last slash: "/a/b/" gives "b", and "a"
// gives "a".
std::string baseName(const std::string& path) {
    auto p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// "/a/b/" gives "/a", "/a" gives "/", and "b" gives ".".
std::string parentPath(const std::string& path) {
    auto p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// Copies the access and modification times from the source's stat; for a link, AT_SYMLINK_NOFOLLOW
// sets the link's own times. The result is not checked.
void setModificationTime(const std::string& path, const struct stat& from, bool isLink) {
    struct timespec times[2] = {from.st_atim, from.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, isLink ? AT_SYMLINK_NOFOLLOW : 0);
}

// Copies one item (recursively for folders); the destination must not exist.
void copyTree(const std::string& src, const std::string& dst) {
    struct stat st {};
    // lstat, so a link is copied as a link and never followed.
    if (::lstat(src.c_str(), &st) != 0) throw fileError(errno, src, Op::read);
    if (S_ISLNK(st.st_mode)) {
        // readlink fills at most 4096 bytes and adds no terminator, so the string is cut to the
        // length it returns.
        std::string target(4096, '\0');
        ssize_t n = ::readlink(src.c_str(), target.data(), target.size());
        if (n < 0) throw fileError(errno, src, Op::read);
        target.resize(static_cast<std::size_t>(n));
        if (::symlink(target.c_str(), dst.c_str()) != 0) throw fileError(errno, dst, Op::write);
        setModificationTime(dst, st, true);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // The folder starts as 0700 so its entries can be written. It gets the source's mode after
        // they are copied, and its times last, since adding entries changes them.
        if (::mkdir(dst.c_str(), 0700) != 0) throw fileError(errno, dst, Op::write);
        DIR* dir = ::opendir(src.c_str());
        if (!dir) throw fileError(errno, src, Op::read);
        std::vector<std::string> names;
        while (auto* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        // Names are collected and the handle closed before recursing, so only one folder handle is
        // open at a time.
        for (const auto& name : names) copyTree(src + "/" + name, dst + "/" + name);
        ::chmod(dst.c_str(), st.st_mode & 07777);
        setModificationTime(dst, st, false);
        return;
    }
    // Devices, FIFOs and sockets are refused.
    if (!S_ISREG(st.st_mode)) {
        throw Error(NSCocoaErrorDomain, NSFileWriteUnknownError,
                    {{NSLocalizedDescriptionKey, "\u201c" + baseName(src) +
                                                     "\u201d couldn\u2019t be copied because it is "
                                                     "not a regular file, folder or link."},
                     {NSFilePathErrorKey, src}});
    }
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw fileError(errno, src, Op::read);
    // O_EXCL makes the copy fail with EEXIST rather than write into something that appeared at the
    // destination; the mode stays 0600 until the source's mode is applied at the end.
    int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        int err = errno;
        ::close(in);
        throw fileError(err, dst, Op::copy);
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; 0 means the end of the source.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(in);
            ::close(out);
            throw fileError(err, src, Op::read);
        }
        if (n == 0) break;
        if (!writeAll(out, buffer, static_cast<std::size_t>(n))) {
            int err = errno;
            ::close(in);
            ::close(out);
            throw fileError(err, dst, Op::write);
        }
    }
    ::close(in);
    ::fchmod(out, st.st_mode & 07777);
    // close is checked because it can report a failed write; the times are set after closing so no
    // later write moves them.
    if (::close(out) != 0) throw fileError(errno, dst, Op::write);
    setModificationTime(dst, st, false);
}

bool isHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// Only the part after the last dot counts, case-sensitively, and a name starting with that dot is
// no package: "X.app" is one, while ".app" and "X.App" are not.
bool isPackage(const std::string& name) {
    static const std::set<std::string> extensions = {"app",    "appex", "bundle", "framework",
                                                     "plugin", "xpc",   "kext"};
    auto dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && extensions.count(name.substr(dot + 1)) > 0;
}

// Names of a folder's entries, sorted; throws when it cannot be read.
std::vector<std::pair<std::string, bool>> listFolder(const std::string& path) {
    // Each pair is a name and whether it is a folder. d_type is used when the file system fills it
    // in, else lstat, so a link to a folder counts as not a folder.
    DIR* dir = ::opendir(path.c_str());
    if (!dir) throw fileError(errno, path, Op::read);
    std::vector<std::pair<std::string, bool>> entries;
    errno = 0;
    while (auto* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::lstat((path + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.emplace_back(std::move(name), isDir);
    }
    ::closedir(dir);
    // Sorted by name in byte order (then by the flag), so listings come out the same each time.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // Avoids a double slash under the root: "/" and "a" give "/a".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Folders named in $XDG_CONFIG_HOME/user-dirs.dirs, e.g. XDG_DOWNLOAD_DIR="$HOME/Downloads".
std::string userDir(const char* key, const char* fallback) {
    // Takes lines of the form KEY="value": quotes are stripped, a leading $HOME is replaced, and
    // only an absolute result counts, without trailing slashes. With no file, no match or a
    // relative value, it falls back to the real home plus fallback; "$HOME/Downloads/" becomes
    // home + "/Downloads".
    std::string home = realHomeDirectory();
    std::ifstream in(xdgConfigHome() + "/user-dirs.dirs");
    std::string line;
    std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value.front() == '/') {
            while (value.size() > 1 && value.back() == '/') value.pop_back();
            return value;
        }
    }
    return home + "/" + fallback;
}

std::optional<std::string> userDomainPath(SearchPathDirectory directory) {
    // With a bundle identifier, documents, library and caches sit in a Library-style layout under
    // NSHomeDirectory; without one, the XDG folders are used, and library and application support
    // both give the XDG data folder.
    bool bundled = Bundle::main().bundleIdentifier().has_value();
    std::string home = NSHomeDirectory();
    switch (directory) {
        case SearchPathDirectory::documentDirectory:
            return bundled ? home + "/Documents" : userDir("XDG_DOCUMENTS_DIR", "Documents");
        case SearchPathDirectory::libraryDirectory:
            return bundled ? home + "/Library" : xdgDataHome();
        case SearchPathDirectory::applicationSupportDirectory:
            return bundled ? home + "/Library/Application Support"
                           : xdgDataHome();
        case SearchPathDirectory::cachesDirectory:
            return bundled ? home + "/Library/Caches" : xdgCacheHome();
        // The user's own folders, as a sandboxed application reaches them through its container.
        case SearchPathDirectory::desktopDirectory:
            return userDir("XDG_DESKTOP_DIR", "Desktop");
        case SearchPathDirectory::downloadsDirectory:
            return userDir("XDG_DOWNLOAD_DIR", "Downloads");
        case SearchPathDirectory::moviesDirectory:
            return userDir("XDG_VIDEOS_DIR", "Videos");
        case SearchPathDirectory::musicDirectory:
            return userDir("XDG_MUSIC_DIR", "Music");
        case SearchPathDirectory::picturesDirectory:
            return userDir("XDG_PICTURES_DIR", "Pictures");
        case SearchPathDirectory::applicationDirectory:
            // Applications and the trash never depend on the bundle: the real home and the XDG
            // data folder.
            return realHomeDirectory() + "/Applications";
        case SearchPathDirectory::trashDirectory:
            return xdgDataHome() + "/Trash";
        // userDirectory has no per-user path; urls adds "/home" for it outside the user domain.
        case SearchPathDirectory::userDirectory:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

bool FileManager::fileExists(const std::string& path, bool* isDirectory) const {
    struct stat st {};
    // stat follows links, so a dangling link does not exist; isDirectory, when given, is set on
    // both paths.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        if (isDirectory) *isDirectory = false;
        return false;
    }
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool FileManager::isReadableFile(const std::string& path) const {
    // access checks with the real user and group IDs; an empty path is false without a call.
    return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

bool FileManager::isWritableFile(const std::string& path) const {
    return !path.empty() && ::access(path.c_str(), W_OK) == 0;
}

bool FileManager::isExecutableFile(const std::string& path) const {
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

bool FileManager::isDeletableFile(const std::string& path) const {
    struct stat st {};
    // Deleting depends on the folder: the item must exist (lstat, so a dangling link counts), and
    // its parent must be writable and searchable.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    return ::access(parentPath(path).c_str(), W_OK | X_OK) == 0;
}

void FileManager::createDirectory(const URL& url, bool withIntermediateDirectories,
                                  std::optional<unsigned> posixPermissions) const {
    const std::string path = url.path();
    if (withIntermediateDirectories) {
        // With intermediate folders, the whole job and the optional permissions go to makeFolders.
        makeFolders(path, posixPermissions);
        return;
    }
    // Without given permissions, 0777 passes through the umask: umask 022 gives 0755.
    const mode_t mode = posixPermissions ? static_cast<mode_t>(*posixPermissions) : 0777;
    if (::mkdir(path.c_str(), mode) != 0) throw fileError(errno, path, Op::write);
    // mkdir's mode passes the umask; asked-for permissions are set exactly.
    if (posixPermissions) ::chmod(path.c_str(), mode);
}

bool FileManager::createFile(const std::string& path, const std::optional<Data>& contents,
                             std::optional<unsigned> posixPermissions) const {
    try {
        // Reads the umask by setting it to 0 and putting it back; the default mode is 0666 less
        // the mask, e.g. 0644 under umask 022. Given permissions replace it whole, with no umask
        // applied.
        unsigned mode = 0666 & ~[] {
            mode_t mask = ::umask(0);
            ::umask(mask);
            return static_cast<unsigned>(mask);
        }();
        if (posixPermissions) mode = *posixPermissions;
        const Data empty;
        const Data& bytes = contents ? *contents : empty;
        // Written atomically and durably, so readers see the old file or the whole new one.
        // Missing contents writes an empty file, and any Error gives false.
        replaceFileAtomically(path, bytes.bytes(), bytes.count(), mode, Durability::durable);
        return true;
    } catch (const Error&) {
        return false;
    }
}

std::optional<Data> FileManager::contents(const std::string& path) const {
    try {
        // Any Error gives nullopt, so a missing file and an unreadable one look the same.
        return Data::contentsOf(URL::fileURLWithPath(path, false));
    } catch (const Error&) {
        return std::nullopt;
    }
}

void FileManager::removeItem(const URL& url) const {
    const std::string path = url.path();
    struct stat st {};
    // lstat first, so a missing item throws with its own errno (remove_all would report success
    // for it); a link is removed itself, not its target.
    if (::lstat(path.c_str(), &st) != 0) throw fileError(errno, path, Op::remove);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec) throw fileError(ec.value(), path, Op::remove);
}

void FileManager::moveItem(const URL& source, const URL& destination) const {
    const std::string src = source.path();
    const std::string dst = destination.path();
    struct stat st {};
    if (::lstat(src.c_str(), &st) != 0) throw fileError(errno, src, Op::move);
    // Never replace what stands at the destination, even if it appears meanwhile.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return;
    int err = errno;
    // EINVAL or ENOSYS means the no-replace flag is unsupported, and the check and the rename then
    // run as two steps.
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace flag: check, then rename.
        if (::lstat(dst.c_str(), &st) == 0) throw fileError(EEXIST, dst, Op::move);
        if (::rename(src.c_str(), dst.c_str()) == 0) return;
        err = errno;
    }
    // EEXIST is reported against the destination and other errors against the source; EXDEV, a
    // move across file systems, falls through to copy then remove.
    if (err != EXDEV) throw fileError(err, err == EEXIST ? dst : src, Op::move);
    // A failed copy leaves the source untouched; if removing the source then fails, both items
    // exist.
    copyItem(source, destination);
    removeItem(source);
}

void FileManager::copyItem(const URL& source, const URL& destination) const {
    const std::string src = source.path();
    const std::string dst = destination.path();
    struct stat st {};
    if (::lstat(src.c_str(), &st) != 0) throw fileError(errno, src, Op::read);
    // Any existing destination is refused, even a dangling link.
    if (::lstat(dst.c_str(), &st) == 0) throw fileError(EEXIST, dst, Op::write);
    // A folder copied into itself would never end.
    std::error_code ec;
    // weakly_canonical resolves what exists and keeps the rest, so links in either path are seen
    // through before comparing.
    auto realSrc = std::filesystem::weakly_canonical(src, ec).string();
    auto realDst = std::filesystem::weakly_canonical(dst, ec).string();
    // The "/" suffix keeps "/ab" from counting as inside "/a"; copying "/a" to "/a/b/c" is
    // refused.
    if (!ec && (realDst == realSrc || realDst.rfind(realSrc + "/", 0) == 0)) {
        throw Error(NSCocoaErrorDomain, NSFileWriteUnknownError,
                    {{NSLocalizedDescriptionKey,
                      "\u201c" + baseName(src) + "\u201d couldn\u2019t be copied into itself."},
                     {NSFilePathErrorKey, dst}});
    }
    try {
        copyTree(src, dst);
    } catch (...) {
        // Leave no half copy behind: the destination did not exist before.
        std::filesystem::remove_all(dst, ec);
        throw;
    }
}

void FileManager::createSymbolicLink(const URL& url, const URL& destination) const {
    const std::string path = url.path();
    // A file URL links to its path; any other URL is stored whole as the link's target text.
    std::string target =
        destination.isFileURL() ? destination.path() : destination.absoluteString();
    if (::symlink(target.c_str(), path.c_str()) != 0) throw fileError(errno, path, Op::write);
}

std::string FileManager::destinationOfSymbolicLink(const std::string& path) const {
    std::string target(4096, '\0');
    // The target comes back as stored, relative or absolute and unresolved, up to 4096 bytes.
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) throw fileError(errno, path, Op::read);
    target.resize(static_cast<std::size_t>(n));
    return target;
}

std::vector<URL> FileManager::contentsOfDirectory(const URL& url,
                                                  DirectoryEnumerationOptions options) const {
    const std::string path = url.path();
    std::vector<URL> urls;
    for (const auto& [name, isDir] : listFolder(path)) {
        if (options.skipsHiddenFiles && isHidden(name)) continue;
        urls.push_back(URL::fileURLWithPath(joinPath(path, name), isDir));
    }
    return urls;
}

std::vector<std::string> FileManager::contentsOfDirectoryAtPath(const std::string& path) const {
    std::vector<std::string> names;
    for (auto& entry : listFolder(path)) names.push_back(std::move(entry.first));
    return names;
}

void FileManager::enumerate(const URL& url, DirectoryEnumerationOptions options,
                            const std::function<bool(const URL&)>& visit,
                            const std::function<bool(const URL&, const Error&)>& onError) const {
    // Returns false when the walk is to stop.
    std::function<bool(const std::string&, bool)> walk = [&](const std::string& folder,
                                                             bool top) -> bool {
        // Depth first, in listFolder's sorted order, with each folder visited before its contents.
        // An unreadable top folder throws; an unreadable subfolder goes to onError, whose false
        // stops the walk, and with no onError the walk goes on.
        std::vector<std::pair<std::string, bool>> entries;
        try {
            entries = listFolder(folder);
        } catch (const Error& e) {
            if (top) throw;
            return onError ? onError(URL::fileURLWithPath(folder, true), e) : true;
        }
        for (const auto& [name, isDir] : entries) {
            if (options.skipsHiddenFiles && isHidden(name)) continue;
            std::string path = joinPath(folder, name);
            if (!visit(URL::fileURLWithPath(path, isDir))) return false;
            // Descends only into folders: never with skipsSubdirectoryDescendants, and not into
            // package names with skipsPackageDescendants. Links to folders are not entered, since
            // listFolder marks them false.
            if (isDir && !options.skipsSubdirectoryDescendants &&
                !(options.skipsPackageDescendants && isPackage(name)) && !walk(path, false))
                return false;
        }
        return true;
    };
    // A stop only ends the walk; nothing is returned to the caller.
    walk(url.path(), true);
}

std::vector<std::string> FileManager::subpathsOfDirectory(const std::string& path) const {
    std::vector<std::string> paths;
    std::string root = path;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Cuts the root and its slash from each visited path: root "/a" gives prefix 3, so "/a/b/c"
    // becomes "b/c"; under "/" only the leading slash goes.
    std::size_t prefix = root == "/" ? 1 : root.size() + 1;
    enumerate(URL::fileURLWithPath(root, true), {}, [&](const URL& item) {
        paths.push_back(item.path().substr(prefix));
        return true;
    });
    return paths;
}

FileAttributes FileManager::attributesOfItem(const std::string& path) const {
    FileAttributes a;
    struct statx sx {};
    // With AT_SYMLINK_NOFOLLOW, statx describes a link itself. The birth time is asked for, but
    // creationDate is set only when the file system reports it in stx_mask.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &sx) != 0)
        throw fileError(errno, path, Op::read);
    a.size = sx.stx_size;
    a.modificationDate = Date::fromTimeIntervalSince1970(static_cast<double>(sx.stx_mtime.tv_sec) +
                                                         sx.stx_mtime.tv_nsec / 1e9);
    if (sx.stx_mask & STATX_BTIME)
        a.creationDate = Date::fromTimeIntervalSince1970(static_cast<double>(sx.stx_btime.tv_sec) +
                                                         sx.stx_btime.tv_nsec / 1e9);
    // Types not listed, FIFOs among them, become unknown.
    switch (sx.stx_mode & S_IFMT) {
        case S_IFREG:
            a.type = FileType::regular;
            break;
        case S_IFDIR:
            a.type = FileType::directory;
            break;
        case S_IFLNK:
            a.type = FileType::symbolicLink;
            break;
        case S_IFCHR:
            a.type = FileType::characterSpecial;
            break;
        case S_IFBLK:
            a.type = FileType::blockSpecial;
            break;
        case S_IFSOCK:
            a.type = FileType::socket;
            break;
        default:
            a.type = FileType::unknown;
            break;
    }
    a.posixPermissions = sx.stx_mode & 07777;
    a.ownerAccountID = sx.stx_uid;
    a.groupOwnerAccountID = sx.stx_gid;
    a.systemFileNumber = sx.stx_ino;
    a.referenceCount = sx.stx_nlink;
    return a;
}

void FileManager::setAttributes(const std::string& path, std::optional<unsigned> posixPermissions,
                                std::optional<Date> modificationDate) const {
    if (posixPermissions && ::chmod(path.c_str(), static_cast<mode_t>(*posixPermissions)) != 0)
        throw fileError(errno, path, Op::write);
    if (modificationDate) {
        // floor splits the time into whole seconds and nanoseconds, so times before 1970 still get
        // a non-negative nanosecond part: -1.25 gives -2 s and 750000000 ns. UTIME_OMIT leaves the
        // access time as it is, and links are followed.
        double t = modificationDate->timeIntervalSince1970();
        double whole = std::floor(t);
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(whole);
        times[1].tv_nsec = static_cast<long>((t - whole) * 1e9);
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
            throw fileError(errno, path, Op::write);
    }
}

std::vector<URL> FileManager::urls(SearchPathDirectory directory,
                                   SearchPathDomainMask domain) const {
    std::vector<URL> result;
    // A mask other than localDomainMask adds the user folder, and one other than userDomainMask
    // adds "/home" for userDirectory; a mask that is neither can give both.
    if (domain != SearchPathDomainMask::localDomainMask) {
        if (auto path = userDomainPath(directory))
            result.push_back(URL::fileURLWithPath(*path, true));
    }
    if (domain != SearchPathDomainMask::userDomainMask &&
        directory == SearchPathDirectory::userDirectory)
        result.push_back(URL::fileURLWithPath("/home", true));
    return result;
}

URL FileManager::url(SearchPathDirectory directory, SearchPathDomainMask domain,
                     bool create) const {
    auto found = urls(directory, domain);
    // Empty when the domain has no such folder, e.g. userDirectory in the user domain; otherwise
    // the first URL is made, with intermediates, when create asks.
    if (found.empty()) {
        throw Error(NSCocoaErrorDomain, NSFileNoSuchFileError,
                    {{NSLocalizedDescriptionKey,
                      "The requested folder doesn\u2019t exist in this domain."}});
    }
    if (create) createDirectory(found.front(), true);
    return found.front();
}

URL FileManager::temporaryDirectory() const {
    return URL::fileURLWithPath(NSTemporaryDirectory(), true);
}

URL FileManager::homeDirectoryForCurrentUser() const {
    return URL::fileURLWithPath(NSHomeDirectory(), true);
}

std::string FileManager::currentDirectoryPath() const {
    std::error_code ec;
    auto path = std::filesystem::current_path(ec);
    // Falls back to "/" when the working folder cannot be found, e.g. after it was removed.
    return ec ? std::string("/") : path.string();
}

void FileManager::startDownloadingUbiquitousItem(const URL& url) const {
    // Only file URLs are accepted; the store is handed the plain path.
    if (!url.isFileURL())
        throw Error::withDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                     "Only a file can be downloaded: " + url.absoluteString());
    UbiquitousStore::shared().startDownloading(url.path());
}

}  // namespace sys
