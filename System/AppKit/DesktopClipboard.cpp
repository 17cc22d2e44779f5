/*
 * Implements the rules shared by the pasteboard backend and the clipboard helper. These cover a
 * per-display lock file and a socket path derived from it, Unix stream sockets, and
 * open-file-description locks. takeOwnerLock elects one owner, and only then should listenAsOwner
 * replace the socket name. Writers probe with ownerRunning without taking the lock, or reach the
 * owner through connectToOwner. The same code maps pasteboard types to desktop MIME types and
 * back, and builds the marker generation that stands for another application's clipboard.
 */
#include "System/AppKit/DesktopClipboard.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "System/AppKit/NSPasteboardType.h"
#include "System/AppKit/PasteboardStore.h"
#include "System/Foundation/UTType.h"

namespace sys {

namespace {

// Open-file-description locks: held by the open file, so they pass to a child with the
// descriptor, and F_OFD_GETLK can look without taking.
struct flock wholeFile(short type) {
    // Zeroing leaves l_start and l_len at 0, which covers the whole file however it grows; l_pid
    // must be 0 for OFD locks.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

bool lockOwner(int fd) {
    struct flock lock = wholeFile(F_WRLCK);
    // F_OFD_SETLK does not wait; it fails when another open file description holds a conflicting
    // lock.
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

std::filesystem::path DesktopClipboard::ownerLockPath(const std::filesystem::path& storeRoot,
                                                      const std::string& display) {
    return storeRoot / ("clipboard-owner-" + PasteboardStore::folderName(display) + ".lock");
}

std::filesystem::path DesktopClipboard::ownerSocketPath(const std::filesystem::path& lockPath) {
    std::filesystem::path path = lockPath;
    // For example, ".../clipboard-owner-X.lock" becomes ".../clipboard-owner-X.socket".
    return path.replace_extension(".socket");
}

namespace {

FileDescriptor ownerSocket(const std::filesystem::path& lockPath, bool listen) {
    const std::string path = DesktopClipboard::ownerSocketPath(lockPath).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path as long as the array is refused.
    if (path.size() >= sizeof address.sun_path) return FileDescriptor();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fd;
    const auto* name = reinterpret_cast<const sockaddr*>(&address);
    if (listen) {
        ::unlink(path.c_str());
        // Without the unlink, a name left by an earlier owner would make bind fail; 64 is the
        // backlog of pending writers.
        if (::bind(fd.get(), name, sizeof address) != 0 || ::listen(fd.get(), 64) != 0) return FileDescriptor();
    } else if (::connect(fd.get(), name, sizeof address) != 0) {
        return FileDescriptor();
    }
    return fd;
}

}  // namespace

FileDescriptor DesktopClipboard::listenAsOwner(const std::filesystem::path& lockPath) { return ownerSocket(lockPath, true); }

FileDescriptor DesktopClipboard::connectToOwner(const std::filesystem::path& lockPath) {
    return ownerSocket(lockPath, false);
}

FileDescriptor DesktopClipboard::takeOwnerLock(const std::filesystem::path& lockPath) {
    // A link or FIFO put where the lock belongs would otherwise look like a running owner to
    // every writer, and keep everything off the desktop clipboard.
    FileDescriptor folder =
        FileDescriptor::open(lockPath.parent_path().string(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    // O_NOFOLLOW refuses a store folder that is itself a symbolic link.
    if (!folder) return FileDescriptor();
    FileDescriptor fd = PasteboardStore::openLockFile(folder.get(), lockPath.filename().string());
    // When the lock is held elsewhere, `fd` closes on return and takes nothing with it.
    if (!fd || !lockOwner(fd.get())) return FileDescriptor();
    return fd;
}

// The unlock applies to the open file description, so a child sharing this descriptor's
// description loses the lock too.
void DesktopClipboard::releaseOwnerLock(int fd) {
    struct flock lock = wholeFile(F_UNLCK);
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

bool DesktopClipboard::ownerRunning(const std::filesystem::path& lockPath) {
    // O_NONBLOCK keeps the open from hanging on a FIFO, and a missing file means no owner.
    FileDescriptor fd = FileDescriptor::open(lockPath.string(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!fd) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    struct flock lock = wholeFile(F_WRLCK);
    // GETLK sets l_type to F_UNLCK only when no other open file description holds a conflicting
    // lock; this freshly opened one holds none.
    if (::fcntl(fd.get(), F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

std::vector<std::string> DesktopClipboard::mimeTypes(const std::string& pasteboardType) {
    if (pasteboardType == NSPasteboardType::string) return {"text/plain;charset=utf-8"};
    if (pasteboardType == NSPasteboardType::fileURL) return {"text/uri-list"};
    if (auto type = UTType::type(pasteboardType))
        if (auto mime = type->preferredMIMEType()) return {*mime};
    // A private type goes on under its own name, as other toolkits offer theirs.
    return {pasteboardType};
}

std::optional<std::string> DesktopClipboard::pasteboardType(const std::string& mime) {
    // Parameters are stripped; "text/plain;charset=utf-8" becomes "text/plain", and a type without
    // ';' stays whole.
    const std::string bare = mime.substr(0, mime.find(';'));
    if (bare == "text/plain" || mime == "UTF8_STRING") return std::string(NSPasteboardType::string);
    if (bare == "text/uri-list") return std::string(NSPasteboardType::fileURL);
    // The owner's own mark is turned away before the UTType lookup can map it to a type.
    if (mime == ownerMime) return std::nullopt;
    if (auto type = UTType::typeWithMIMEType(bare)) return type->identifier();
    return std::nullopt;
}

// One item whose single type is foreignType, with no data.
NSPasteboardItem DesktopClipboard::foreignMarker() { return NSPasteboardItem({{foreignType, nullptr}}); }

bool DesktopClipboard::isForeign(const std::vector<std::vector<std::string>>& itemTypes) {
    // Only that exact shape counts; an item holding foreignType beside any other type is not
    // foreign.
    return itemTypes.size() == 1 && itemTypes.front() == std::vector<std::string>{foreignType};
}

}  // namespace sys
