#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "System/Foundation/Data.h"
#include "System/Foundation/Date.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"

namespace sys {

enum class FileType {
    regular,
    directory,
    symbolicLink,
    characterSpecial,
    blockSpecial,
    socket,
    unknown
};

// What attributesOfItem reports of an item (a symbolic link itself, not its target).
struct FileAttributes {
    std::uint64_t size = 0;
    Date modificationDate = Date::fromTimeIntervalSinceReferenceDate(0);
    // Absent where the file system keeps no birth time.
    std::optional<Date> creationDate;
    FileType type = FileType::unknown;
    unsigned posixPermissions = 0;  // the permission bits, e.g. 0644
    unsigned ownerAccountID = 0;
    unsigned groupOwnerAccountID = 0;
    std::uint64_t systemFileNumber = 0;  // the inode
    std::uint64_t referenceCount = 0;    // hard links
};

// Folders an application asks for. In a bundled application they lie in its container
// (Documents, Library/Application Support, Library/Caches, ...); without a bundle
// identifier they follow the XDG base folders of the user.
enum class SearchPathDirectory {
    applicationDirectory,
    libraryDirectory,
    userDirectory,
    documentDirectory,
    desktopDirectory,
    cachesDirectory,
    applicationSupportDirectory,
    downloadsDirectory,
    moviesDirectory,
    musicDirectory,
    picturesDirectory,
    trashDirectory,
};
enum class SearchPathDomainMask { userDomainMask, localDomainMask, allDomainsMask };

struct DirectoryEnumerationOptions {
    bool skipsHiddenFiles = false;              // names starting with "."
    bool skipsSubdirectoryDescendants = false;  // enumerate: do not descend
    bool skipsPackageDescendants = false;       // enumerate: do not descend into X.app etc.
};

// File operations. Failing operations throw sys::Error in NSCocoaErrorDomain with the file
// codes of Error.h (NSFileNoSuchFileError, NSFileWriteFileExistsError,
// NSFileWriteNoPermissionError, ...), the path in NSFilePathErrorKey. Stateless; safe from
// any thread.
class FileManager {
public:
    static FileManager& defaultManager();

    // Follows symbolic links, as the platform's test does.
    bool fileExists(const std::string& path, bool* isDirectory = nullptr) const;
    bool isReadableFile(const std::string& path) const;
    bool isWritableFile(const std::string& path) const;
    bool isExecutableFile(const std::string& path) const;
    // The item's folder is writable.
    bool isDeletableFile(const std::string& path) const;

    // Without intermediate directories an existing item is an error; with them an existing
    // folder is fine. `posixPermissions` applies to the folders created (default 0777 less
    // the umask, as mkdir gives).
    void createDirectory(const URL& url, bool withIntermediateDirectories,
                         std::optional<unsigned> posixPermissions = std::nullopt) const;
    // Creates or replaces a file (atomically). False on failure, as the platform answers.
    bool createFile(const std::string& path, const std::optional<Data>& contents = std::nullopt,
                    std::optional<unsigned> posixPermissions = std::nullopt) const;
    // The file's bytes, or nullopt when it cannot be read.
    std::optional<Data> contents(const std::string& path) const;

    // Removes a file, a link (not its target) or a folder with everything in it.
    void removeItem(const URL& url) const;
    // Moves or renames; across file systems by copy and removal. An existing destination is
    // an error (NSFileWriteFileExistsError).
    void moveItem(const URL& source, const URL& destination) const;
    // Copies a file, a link (as a link) or a folder tree, keeping permissions and
    // modification dates. An existing destination is an error.
    void copyItem(const URL& source, const URL& destination) const;
    void createSymbolicLink(const URL& url, const URL& destination) const;
    std::string destinationOfSymbolicLink(const std::string& path) const;

    // The folder's entries, one level, sorted by name, hidden ones included unless skipped.
    std::vector<URL> contentsOfDirectory(const URL& url,
                                         DirectoryEnumerationOptions options = {}) const;
    std::vector<std::string> contentsOfDirectoryAtPath(const std::string& path) const;
    // Every item below the folder, depth first, each folder before its contents, sorted by
    // name at each level. `visit` returns false to stop. An unreadable sub-folder goes to
    // `onError` (which returns true to go on; without one the walk goes on). Throws when the
    // folder itself cannot be read.
    void enumerate(const URL& url, DirectoryEnumerationOptions options,
                   const std::function<bool(const URL&)>& visit,
                   const std::function<bool(const URL&, const Error&)>& onError = {}) const;
    // Paths of every item below the folder, relative to it.
    std::vector<std::string> subpathsOfDirectory(const std::string& path) const;

    FileAttributes attributesOfItem(const std::string& path) const;
    // Changes the permission bits and/or the modification date.
    void setAttributes(const std::string& path, std::optional<unsigned> posixPermissions,
                       std::optional<Date> modificationDate = std::nullopt) const;

    // The folder's URL for the user domain (one element; empty for the other domains and for
    // folders the user domain has none of).
    std::vector<URL> urls(SearchPathDirectory directory,
                          SearchPathDomainMask domain = SearchPathDomainMask::userDomainMask) const;
    // The same, one URL; created when `create` is true. Throws when there is none or when
    // it cannot be created.
    URL url(SearchPathDirectory directory, SearchPathDomainMask domain, bool create) const;

    // Starts downloading the cloud drive's file at the URL (the real file's or its
    // placeholder's) unless it is local already; see UbiquitousStore. Throws sys::Error when
    // the download cannot be started.
    void startDownloadingUbiquitousItem(const URL& url) const;

    URL temporaryDirectory() const;
    URL homeDirectoryForCurrentUser() const;
    std::string currentDirectoryPath() const;
};

}  // namespace sys
