#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>

#include "Lumeno/FileRotationDelegate.h"
#include "System/Foundation/DateFormatter.h"
#include "System/Foundation/FileDescriptor.h"
#include "System/Foundation/URL.h"

namespace lumeno {

// A log file that is archived and started afresh when it grows past a size. Each line is
// the formatted text ("%v" unless a pattern is set) ended by CR LF. Lines gather in memory
// until flush() or 64 KiB, then go to the end of the file in one write.
//
// Past kMaximumFileSize bytes (checked before and after each line) the file is renamed to
// "<name>.<yyyyMMdd'T'HHmmssZ in UTC>_<lower-case UUID>", the oldest archives by
// modification date are deleted until kMaximumArchivedFiles remain, and a new file is
// begun. A new file gets mode 0640 whatever the umask. A failed archive, deletion or write
// is reported on standard output (once until it works again) and writing goes on, except
// that a file which cannot be archived takes no line past the limit: the limit holds, the
// lines go to the other outputs only, and standard error says so once. A failed archive or
// open is retried at most once per retry interval, so a line costs no failing system call.
//
// The file is opened without following a symbolic link and without waiting on a FIFO, and
// anything but a regular file is refused: a link planted in its place never gets the log
// appended to what it points at.
class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static constexpr std::uint64_t kMaximumFileSize = 10485760;
    static constexpr std::size_t kMaximumArchivedFiles = 10;
    static constexpr unsigned kFilePermissions = 0640;
    static constexpr std::chrono::milliseconds kRetryInterval{10000};

    // Opens (or creates) the file at once. Throws the file system's error (sys::Error) when
    // it cannot, or when something other than a regular file stands at its path; the folder
    // must exist.
    RotatingFileSink(sys::URL fileURL, std::shared_ptr<FileRotationDelegate> delegate,
                     std::chrono::milliseconds retryInterval = kRetryInterval);

    const sys::URL& fileURL() const { return fileURL_; }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override { writeOut(); }
    // A new pattern keeps the file's CR LF line ends.
    void set_pattern_(const std::string& pattern) override;

private:
    void writeOut();
    void archive();
    // The file was archived or is gone: it takes lines again.
    void endHolding();
    void removeOldArchives();
    bool reopen();
    // False while an earlier failure's retry interval runs.
    bool mayRetry();
    std::string archiveName();

    const sys::URL fileURL_;
    const std::shared_ptr<FileRotationDelegate> delegate_;
    const std::chrono::milliseconds retryInterval_;
    sys::DateFormatter archiveDateFormat_;
    sys::FileDescriptor fd_;
    std::string buffer_;     // lines not yet written
    std::uint64_t size_ = 0;  // of the file with the buffer written
    // A failure already reported, so a run of them fills no screen.
    bool archiveFailing_ = false;
    bool openFailing_ = false;
    bool writeFailing_ = false;
    // Full and not archivable: lines go to the other outputs only.
    bool holding_ = false;
    std::chrono::steady_clock::time_point retryAt_{};
};

}  // namespace lumeno
