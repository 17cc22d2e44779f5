#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "System/Foundation/Error.h"

namespace sys {

// Downloading statuses of a cloud item, the texts the platform uses in resource values and
// metadata items alike.
inline constexpr const char* NSURLUbiquitousItemDownloadingStatusNotDownloaded =
    "NSURLUbiquitousItemDownloadingStatusNotDownloaded";
inline constexpr const char* NSURLUbiquitousItemDownloadingStatusDownloaded =
    "NSURLUbiquitousItemDownloadingStatusDownloaded";
inline constexpr const char* NSURLUbiquitousItemDownloadingStatusCurrent =
    "NSURLUbiquitousItemDownloadingStatusCurrent";

struct UbiquitousItemState {
    std::string downloadingStatus;
    ErrorPtr downloadingError;  // of the last download, while it has not been retried
};

// The user's cloud drive. A folder (the drive) holds the user's files; a file not yet local
// is there as its placeholder, a hidden file named with a point, the file's name and
// ".icloud". The content of a file comes from the same relative path in the provider folder,
// where the cloud provider keeps it (a mount, a synchronised folder). A download copies it
// into the drive, replacing the real file atomically, then removes the placeholder.
// Download states are kept per process; the files are the user's. Thread-safe.
class UbiquitousStore {
public:
    static UbiquitousStore& shared();

    // Settings; nullopt puts the default back: "CloudDrive" and "CloudProvider" in the
    // user's data folder ($XDG_DATA_HOME), read at each use.
    std::string driveFolder() const;
    void setDriveFolder(std::optional<std::string> path);
    std::string providerFolder() const;
    void setProviderFolder(std::optional<std::string> path);

    // The placeholder's path for a real file's path, and back; nullopt when `path` is not
    // named as a placeholder.
    static std::string placeholderPath(const std::string& path);
    static std::optional<std::string> realPath(const std::string& placeholder);

    // The state of the item at `path` (a real file's path or its placeholder's); nullopt
    // outside the drive or when neither the file nor its placeholder exists.
    std::optional<UbiquitousItemState> itemState(const std::string& path) const;

    // Starts a download unless the file is already local or one is under way. Throws
    // sys::Error when it cannot start: an item outside the drive, an item that does not
    // exist, or a provider copy that cannot be found (the file system's error for it).
    void startDownloading(const std::string& path);

    // Called, on the thread that changed it, whenever an item's state changes.
    using ChangeHandler = std::function<void(const std::string& itemPath)>;
    int addChangeHandler(ChangeHandler handler);
    void removeChangeHandler(int id);

private:
    UbiquitousStore() = default;
    // The real file's canonical path inside the drive, or nullopt.
    std::optional<std::string> itemPath(const std::string& path) const;
    void transfer(const std::string& item, const std::string& source);
    void changed(const std::string& item);

    mutable std::mutex mutex_;
    std::optional<std::string> driveFolder_;
    std::optional<std::string> providerFolder_;
    std::set<std::string> transferring_;
    std::map<std::string, ErrorPtr> errors_;
    std::map<int, ChangeHandler> handlers_;
    int nextHandler_ = 1;
};

}  // namespace sys
