#include "Lumeno/RotatingFileSink.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include <spdlog/pattern_formatter.h>

#include "System/Foundation/FileManager.h"
#include "System/Foundation/FileSupport.h"
#include "System/Foundation/Locale.h"
#include "System/Foundation/ProcessInfo.h"
#include "System/Foundation/TimeZone.h"

namespace lumeno {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr std::size_t kBufferLimit = 64 * 1024;

// The file output's own troubles go to standard output, beside the console output's lines.
void report(const std::string& text) {
    std::string line = "LogMan: " + text + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Notices about the file's lines no longer reaching it go where a person looks for trouble.
void notice(const std::string& text) {
    std::string line = "LogMan: " + text + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The error for an open of the log file that failed with `error`; `notRegular` when
// something other than a regular file stands at the path.
sys::Error openError(int error, bool notRegular, const std::string& path) {
    if (!notRegular) return sys::fileError(error, path, sys::FileOperation::write);
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return sys::Error(sys::NSCocoaErrorDomain, sys::NSFileWriteUnknownError,
                      {{sys::NSLocalizedDescriptionKey,
                        "The file \u201c" + name + "\u201d couldn\u2019t be saved because it is not a regular file "
                        "(a symbolic link, a folder or a device stands in its place); it is left alone."},
                       {sys::NSFilePathErrorKey, path}});
}

struct Opened {
    sys::FileDescriptor fd;
    int error = 0;
    bool notRegular = false;
};

// Opens the log file for appending; a file made here gets `mode` exactly, an existing one
// keeps the mode its owner gave it. A link is not followed and a FIFO not waited on: only a
// regular file is taken.
Opened openForAppending(const std::string& path, unsigned mode) {
    constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK;
    Opened opened;
    for (;;) {
        opened.fd = sys::FileDescriptor::open(path, flags);
        if (!opened.fd && errno == ENOENT) {
            opened.fd = sys::FileDescriptor::open(path, flags | O_CREAT | O_EXCL, mode);
            if (opened.fd) {
                ::fchmod(opened.fd.get(), mode);  // the umask must not narrow it
                return opened;
            }
            if (errno == EEXIST) continue;  // made by someone else meanwhile
        }
        break;
    }
    if (!opened.fd) {
        opened.error = errno;
        // A link (ELOOP), a folder (EISDIR), a FIFO nobody reads (ENXIO).
        opened.notRegular = opened.error == ELOOP || opened.error == EISDIR || opened.error == ENXIO;
        return opened;
    }
    struct stat st {};
    if (::fstat(opened.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        opened.fd.reset();
        opened.error = EINVAL;
        opened.notRegular = true;
    }
    return opened;
}

std::uint64_t sizeOf(const sys::FileDescriptor& fd) {
    struct stat st {};
    return ::fstat(fd.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

RotatingFileSink::RotatingFileSink(sys::URL fileURL, std::shared_ptr<FileRotationDelegate> delegate,
                                   std::chrono::milliseconds retryInterval)
    : spdlog::sinks::base_sink<std::mutex>(
          std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, kLineEnd)),
      fileURL_(std::move(fileURL)),
      delegate_(std::move(delegate)),
      retryInterval_(retryInterval) {
    archiveDateFormat_.setLocale(sys::Locale("en_US_POSIX"));
    archiveDateFormat_.setTimeZone(sys::TimeZone::gmt());
    archiveDateFormat_.setDateFormat("yyyyMMdd'T'HHmmssZZZZZ");
    auto opened = openForAppending(fileURL_.path(), kFilePermissions);
    if (!opened.fd) throw openError(opened.error, opened.notRegular, fileURL_.path());
    fd_ = std::move(opened.fd);
    size_ = sizeOf(fd_);
}

void RotatingFileSink::set_pattern_(const std::string& pattern) {
    formatter_ = std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::local, kLineEnd);
}

void RotatingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    // A file left full by an earlier run is archived before it takes more.
    if (size_ > kMaximumFileSize) archive();
    // Full, and the archive failed: the limit holds; the other outputs still have the line.
    if (holding_) return;
    buffer_.append(line.data(), line.size());
    size_ += line.size();
    if (size_ > kMaximumFileSize) archive();
    else if (buffer_.size() >= kBufferLimit) writeOut();
}

void RotatingFileSink::writeOut() {
    if (buffer_.empty()) return;
    if (!fd_ && !reopen()) {
        size_ = 0;
        buffer_.clear();
        return;
    }
    if (!sys::writeAll(fd_.get(), buffer_.data(), buffer_.size())) {
        const int error = errno;
        if (!writeFailing_) {
            report("cannot write to " + fileURL_.path() + ": " +
                   sys::fileError(error, fileURL_.path(), sys::FileOperation::write).localizedDescription());
        }
        writeFailing_ = true;
        size_ = sizeOf(fd_);  // part of it may have gone in
        buffer_.clear();
        return;
    }
    if (writeFailing_) report("writing to " + fileURL_.path() + " works again");
    writeFailing_ = false;
    buffer_.clear();
}

std::string RotatingFileSink::archiveName() {
    std::string uuid = sys::ProcessInfo::processInfo().globallyUniqueString();
    std::transform(uuid.begin(), uuid.end(), uuid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return fileURL_.lastPathComponent() + "." + archiveDateFormat_.string(sys::Date::now()) + "_" + uuid;
}

bool RotatingFileSink::mayRetry() { return std::chrono::steady_clock::now() >= retryAt_; }

void RotatingFileSink::archive() {
    writeOut();
    if (!mayRetry()) return;
    const sys::URL archiveURL = fileURL_.deletingLastPathComponent().appendingPathComponent(archiveName());
    try {
        sys::FileManager::defaultManager().moveItem(fileURL_, archiveURL);
    } catch (const sys::Error& error) {
        if (error.code() == sys::NSFileNoSuchFileError) {
            // Someone removed the file: there is nothing to archive, so begin a new one.
            endHolding();
            fd_.reset();
            reopen();
            return;
        }
        if (!archiveFailing_) report("cannot archive " + fileURL_.path() + ": " + error.localizedDescription());
        archiveFailing_ = true;
        retryAt_ = std::chrono::steady_clock::now() + retryInterval_;
        if (!holding_) {
            notice(fileURL_.path() + " has reached its limit of " + std::to_string(kMaximumFileSize) +
                   " bytes and cannot be archived; until it can, lines go to standard output only");
        }
        holding_ = true;
        return;
    }
    endHolding();
    fd_.reset();
    size_ = 0;
    delegate_->didArchiveFileURL(fileURL_, archiveURL);
    removeOldArchives();
    reopen();
}

void RotatingFileSink::endHolding() {
    if (holding_) notice(fileURL_.path() + " takes lines again");
    holding_ = false;
    archiveFailing_ = false;
}

void RotatingFileSink::removeOldArchives() {
    auto& files = sys::FileManager::defaultManager();
    const std::string logName = fileURL_.lastPathComponent();
    struct Archive {
        sys::Date modified;
        sys::URL url;
    };
    std::vector<Archive> archives;
    try {
        for (const auto& url : files.contentsOfDirectory(fileURL_.deletingLastPathComponent())) {
            if (url.deletingPathExtension().lastPathComponent() != logName) continue;
            const auto attributes = files.attributesOfItem(url.path());
            // Only files: a folder that happens to share the name is not ours to delete.
            if (attributes.type != sys::FileType::regular) continue;
            archives.push_back({attributes.modificationDate, url});
        }
    } catch (const sys::Error& error) {
        report("cannot list the old logs in " + fileURL_.deletingLastPathComponent().path() + ": " +
               error.localizedDescription());
        return;
    }
    std::sort(archives.begin(), archives.end(), [](const Archive& a, const Archive& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.url < b.url;
    });
    for (std::size_t i = 0; archives.size() - i > kMaximumArchivedFiles; ++i) {
        try {
            files.removeItem(archives[i].url);
        } catch (const sys::Error& error) {
            // Deleting a newer archive in its place would lose more than it saves; the next
            // rotation tries again.
            report("cannot delete the old log " + archives[i].url.path() + ": " + error.localizedDescription());
            return;
        }
        delegate_->didRemoveArchivedFileURL(archives[i].url);
    }
}

bool RotatingFileSink::reopen() {
    if (!mayRetry()) return false;
    auto opened = openForAppending(fileURL_.path(), kFilePermissions);
    fd_ = std::move(opened.fd);
    if (!fd_) {
        if (!openFailing_) {
            report("cannot open " + fileURL_.path() + ", lines are lost until it can: " +
                   openError(opened.error, opened.notRegular, fileURL_.path()).localizedDescription());
        }
        openFailing_ = true;
        retryAt_ = std::chrono::steady_clock::now() + retryInterval_;
        return false;
    }
    if (openFailing_) report("writing to " + fileURL_.path() + " again");
    openFailing_ = false;
    size_ = sizeOf(fd_) + buffer_.size();
    return true;
}

}  // namespace lumeno
