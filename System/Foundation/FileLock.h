#pragma once

#include <string>

#include "System/Foundation/FileDescriptor.h"

namespace sys {

// A whole-file advisory lock (flock) on a lock file, held for the life of the object and
// released when it goes. Shared locks admit each other; an exclusive one admits nobody, in
// this process or another. Waiting goes on through interruptions by signals.
class FileLock {
public:
    enum class Kind { shared, exclusive };

    // Opens the lock file at `path`, making it owner-only (0600) when missing, and waits
    // for the lock. Throws sys::Error (NSPOSIXErrorDomain, the errno, the path) when the
    // file cannot be opened or locked.
    FileLock(const std::string& path, Kind kind);
    // The same for the lock file `name` inside the open folder `folderFd`, never through a
    // symbolic link; `path` names it in errors.
    FileLock(int folderFd, const std::string& name, Kind kind, const std::string& path);

    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) noexcept = default;

    Kind kind() const { return kind_; }

private:
    void acquire(const std::string& path);

    FileDescriptor fd_;  // closing it releases the lock
    Kind kind_;
};

}  // namespace sys
