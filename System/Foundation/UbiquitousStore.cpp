/*
 * Tracks downloads of files in a cloud drive folder, where each missing file stands as a hidden
 * placeholder and its content is copied from a provider folder. itemPath maps a caller's path to a
 * canonical real path inside the drive. itemState and startDownloading then check the placeholder
 * on disk and two per-process records guarded by one mutex: the items being transferred and the
 * last error per item. startDownloading marks an item as transferring and hands the copy to a
 * background queue. transfer clears the mark, records any failure and calls changed, which tells
 * every registered handler.
 */
#include "System/Foundation/UbiquitousStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/FileDescriptor.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPlaceholderSuffix = ".icloud";

// lstat rather than stat, so a symbolic link counts as present even when its target is gone.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Resolves symbolic links in the part of the path that exists; if that fails, falls back to purely
// lexical normalisation, so "/d/./x/../y" still becomes "/d/y".
std::string canonical(const std::string& path) {
    std::error_code error;
    auto result = fs::weakly_canonical(fs::path(path), error);
    return error ? fs::path(path).lexically_normal().string() : result.string();
}

// `path` relative to `folder`, when it lies strictly inside it.
std::optional<fs::path> relativeInside(const std::string& path, const std::string& folder) {
    // For "/d/a/b" in "/d" this yields "a/b"; the folder itself gives "." and a sibling like
    // "/e/x" gives "../e/x", both refused, as is an empty result when the roots differ.
    auto relative = fs::path(path).lexically_relative(fs::path(folder));
    if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
    return relative;
}

}  // namespace

UbiquitousStore& UbiquitousStore::shared() {
    static UbiquitousStore store;
    return store;
}

std::string UbiquitousStore::driveFolder() const {
    std::lock_guard lock(mutex_);
    return driveFolder_.value_or(xdgDataHome() + "/CloudDrive");
}

void UbiquitousStore::setDriveFolder(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    driveFolder_ = std::move(path);
}

std::string UbiquitousStore::providerFolder() const {
    std::lock_guard lock(mutex_);
    return providerFolder_.value_or(xdgDataHome() + "/CloudProvider");
}

void UbiquitousStore::setProviderFolder(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    providerFolder_ = std::move(path);
}

std::string UbiquitousStore::placeholderPath(const std::string& path) {
    fs::path real(path);
    // "/d/a.txt" becomes "/d/.a.txt.icloud".
    return (real.parent_path() / ("." + real.filename().string() + std::string(kPlaceholderSuffix)))
        .string();
}

std::optional<std::string> UbiquitousStore::realPath(const std::string& placeholder) {
    fs::path path(placeholder);
    std::string name = path.filename().string();
    // The name needs at least one character between the leading point and the suffix:
    // ".a.txt.icloud" gives "a.txt", while "..icloud" or "a.txt.icloud" give nullopt.
    if (name.size() <= 1 + kPlaceholderSuffix.size() || name.front() != '.' ||
        !name.ends_with(kPlaceholderSuffix))
        return std::nullopt;
    name = name.substr(1, name.size() - 1 - kPlaceholderSuffix.size());
    return (path.parent_path() / name).string();
}

std::optional<std::string> UbiquitousStore::itemPath(const std::string& path) const {
    // A placeholder path is first turned back into its real file's path, so both spellings of an
    // item reach the same key in transferring_ and errors_.
    std::string item = canonical(realPath(path).value_or(path));
    if (!relativeInside(item, canonical(driveFolder()))) return std::nullopt;
    return item;
}

std::optional<UbiquitousItemState> UbiquitousStore::itemState(const std::string& path) const {
    // Resolved before the lock, since itemPath reads driveFolder, which takes the same
    // non-recursive mutex.
    auto item = itemPath(path);
    if (!item) return std::nullopt;
    std::lock_guard lock(mutex_);
    UbiquitousItemState state;
    if (!transferring_.contains(*item) && exists(*item)) {
        // A file made local some other way leaves no earlier failure standing.
        state.downloadingStatus = NSURLUbiquitousItemDownloadingStatusCurrent;
        return state;
    }
    // A transfer under way keeps the item reported as not downloaded, even when its placeholder is
    // gone or its real file appears mid-copy.
    if (!transferring_.contains(*item) && !exists(placeholderPath(*item))) return std::nullopt;
    state.downloadingStatus = NSURLUbiquitousItemDownloadingStatusNotDownloaded;
    // An error stays attached only until the next startDownloading clears it or the file turns up
    // locally.
    if (auto error = errors_.find(*item); error != errors_.end()) state.downloadingError = error->second;
    return state;
}

void UbiquitousStore::startDownloading(const std::string& path) {
    // As in itemState, everything that reads the folder settings runs before mutex_ is taken.
    auto item = itemPath(path);
    if (!item)
        throw Error(NSCocoaErrorDomain, NSFileReadUnknownError,
                    {{NSLocalizedDescriptionKey,
                      "The file “" + fs::path(path).filename().string() + "” is not in the cloud drive."},
                     {NSFilePathErrorKey, path}});
    auto relative = relativeInside(*item, canonical(driveFolder()));
    if (!relative) throw fileError(ENOENT, path, FileOperation::read);  // the drive moved meanwhile
    // The provider copy sits at the same relative path: "<drive>/a/b.txt" is read from
    // "<provider>/a/b.txt".
    const std::string source = (fs::path(providerFolder()) / *relative).string();
    {
        // The checks and the insertion happen under one lock, so two callers racing on one item
        // start a single transfer.
        std::lock_guard lock(mutex_);
        if (transferring_.contains(*item)) return;
        if (exists(*item)) return;  // already local
        if (!exists(placeholderPath(*item))) throw fileError(ENOENT, *item, FileOperation::read);
        // Only looked at here: opening would wait on a provider that streams its content.
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0) throw fileError(errno, source, FileOperation::read);
        // Clearing the old error here means itemState shows a retry without its previous failure.
        errors_.erase(*item);
        transferring_.insert(*item);
    }
    // Handlers run after the lock is released, here on the caller's thread.
    changed(*item);
    // The item path and source are captured by value, since the caller's strings do not outlive
    // this call.
    DispatchQueue::global(QoS::utility).async([this, item = *item, source] { transfer(item, source); });
}

void UbiquitousStore::transfer(const std::string& item, const std::string& source) {
    ErrorPtr failure;
    try {
        FileDescriptor fd = FileDescriptor::open(source, O_RDONLY);
        if (!fd) throw fileError(errno, source, FileOperation::read);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) throw fileError(errno, source, FileOperation::read);
        // Streamed, so a large file never sits in memory whole; readers of the drive see the
        // old file or the whole new one, never a part.
        int readError = 0;
        // Returns false on a read or a write failure; readError is set only for a read, so the
        // catch below can tell the two apart.
        auto copy = [&fd, &readError](int out) {
            // A 64 KiB buffer (1 << 16 bytes) is reused for every read.
            std::vector<char> buffer(std::size_t{1} << 16);
            for (;;) {
                ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
                // A read interrupted by a signal is simply retried.
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) {
                    readError = errno;
                    return false;
                }
                if (got == 0) return true;
                if (!writeAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
            }
        };
        try {
            // The new file is readable by all, writable by the owner and keeps the source's
            // execute bits: a source with mode 0755 gives 0755, one with 0600 gives 0644.
            replaceFileAtomically(item, copy, 0644 | (st.st_mode & 0111), Durability::durable);
        } catch (const Error&) {
            // When the copy stopped on a read, the error names the source and the read's errno
            // rather than whatever the replacement raised.
            if (readError) throw fileError(readError, source, FileOperation::read);
            throw;
        }
        // The placeholder goes only after the real file is in place; a placeholder already gone is
        // not an error.
        if (::unlink(placeholderPath(item).c_str()) != 0 && errno != ENOENT)
            throw fileError(errno, placeholderPath(item), FileOperation::remove);
    } catch (const Error& error) {
        // Any failure ends up in errors_ instead of escaping the background task.
        failure = makeError(error);
    }
    {
        // The transfer mark is dropped on success and failure alike, so a later startDownloading
        // can retry.
        std::lock_guard lock(mutex_);
        transferring_.erase(item);
        if (failure) errors_[item] = failure;
    }
    changed(item);
}

int UbiquitousStore::addChangeHandler(ChangeHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[nextHandler_] = std::move(handler);
    // Ids start at 1 and grow with each handler; removed ids are not handed out again.
    return nextHandler_++;
}

void UbiquitousStore::removeChangeHandler(int id) {
    std::lock_guard lock(mutex_);
    handlers_.erase(id);
}

void UbiquitousStore::changed(const std::string& item) {
    // Handlers are copied out and called without the mutex, so a handler may call back into the
    // store without deadlocking; one removed meanwhile may still get this call.
    std::vector<ChangeHandler> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, handler] : handlers_) handlers.push_back(handler);
    }
    for (const auto& handler : handlers) handler(item);
}

}  // namespace sys
