/*
 * Checks a local image file and copies it into a private cache folder, so the desktop can read it
 * later when it shows a notification. attachment() opens and checks the file, reads its bytes and
 * sniffs the image format, and only then writes a uniquely named copy. Each call first has
 * clearOldCopies prune earlier copies. Every failure becomes an Error in UNErrorDomain, with a
 * code that names the step that failed.
 */
#include "System/Services/UNNotificationAttachment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "System/Foundation/Data.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/ProcessInfo.h"
#include "System/Graphics/ImageFormat.h"
#include "System/Services/UNError.h"

namespace sys {

namespace {

// Copies the desktop may still be showing are kept this long.
constexpr auto cacheLifetime = std::chrono::hours(24);

Error invalidURL(const URL& url) {
    return makeUNError(UNErrorCode::attachmentInvalidURL,
                       "Invalid attachment file URL: " + url.absoluteString());
}

// Removes regular files in the folder whose last write is more than cacheLifetime ago: a copy
// written 25 hours ago goes, and one written 23 hours ago stays. A failure to list the folder ends
// the loop quietly, and a failure on one entry just skips that entry.
void clearOldCopies(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        const auto written = it->last_write_time(entryError);
        if (!entryError && now - written > cacheLifetime) fs::remove(it->path(), entryError);
    }
}

}  // namespace

std::shared_ptr<const UNNotificationAttachment> UNNotificationAttachment::attachment(
    const std::string& identifier, const URL& url) {
    if (!url.isFileURL()) throw invalidURL(url);
    // Non-blocking, so a pipe named like an image cannot hold us; only a regular file passes.
    const int fd = ::open(url.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw invalidURL(url);
    struct stat st {};
    Data bytes;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The size is checked against fstat before reading, so an empty file or one over
    // maximumImageSize is refused without being read.
    const bool sized = regular && st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) <= maximumImageSize;
    const bool read = sized && readAll(fd, bytes);
    ::close(fd);
    if (!regular) throw invalidURL(url);
    // The byte count is checked again after reading, against the same limit.
    if (!sized || bytes.count() > maximumImageSize)
        throw makeUNError(UNErrorCode::attachmentInvalidFileSize,
                          "Invalid attachment file size: " + url.absoluteString());
    if (!read) throw invalidURL(url);
    const auto format = sniffImageFormat(bytes.bytes(), bytes.count());
    if (!format)
        throw makeUNError(UNErrorCode::attachmentUnrecognizedType,
                          "Unrecognized attachment file type: " + url.absoluteString());

    // The copy is named afresh, so two notifications never share (or overwrite) one file.
    std::string extension = url.pathExtension();
    // An extension holding a slash would add a path component to the copy's name, so such an
    // extension, or an empty one, falls back to "img".
    if (extension.empty() || extension.find('/') != std::string::npos) extension = "img";
    URL cached;
    try {
        const URL folder = FileManager::defaultManager()
                               .url(SearchPathDirectory::cachesDirectory, SearchPathDomainMask::userDomainMask, true)
                               .appendingPathComponent("Notifications", true);
        FileManager::defaultManager().createDirectory(folder, true, 0700);
        clearOldCopies(folder.path());
        cached = folder.appendingPathComponent(ProcessInfo::processInfo().globallyUniqueString() + "." + extension);
        replaceFileAtomically(cached.path(), bytes.bytes(), bytes.count(), 0600, Durability::none);
    } catch (const Error& error) {
        throw makeUNError(UNErrorCode::attachmentMoveIntoDataStoreFailed,
                          "Couldn't copy the attachment file into the cache: " + error.localizedDescription());
    }
    return std::make_shared<const UNNotificationAttachment>(Token{}, identifier, url, cached,
                                                            typeIdentifier(*format));
}

}  // namespace sys
