#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/DateFormatter.h"
#include "System/Foundation/URL.h"

namespace spdlog {
class logger;
}
namespace lumeno::detail {
class QueuedSink;
}

namespace lumeno {

// The calling thread in a log line: "<Main>" on the main thread, else "<" + the thread's
// hash as "%02X" (low 32 bits, upper case) + ">".
std::string threadTag();

// The application's logger. Each line, "MM-dd HH:mm:ss <thread> [Level] message", goes to
// standard output (info and above) and to "app.log" in the sandbox's "logs" folder (debug
// and above; see RotatingFileSink). Each output writes on its own serial queue: a call
// returns at once, and every output keeps the lines in the order they were logged.
// Callable from any thread.
class LogMan {
public:
    // Writes into the "logs" folder for the name "Global", into logs/<name>/ for any other,
    // making the folder when missing. Throws the file system's error (sys::Error) when the
    // folder or the file cannot be set up, or when the name cannot be a folder's.
    explicit LogMan(const std::string& name);
    // Waits a while for the lines already logged to be written.
    ~LogMan();
    LogMan(const LogMan&) = delete;
    LogMan& operator=(const LogMan&) = delete;

    // The process-wide instance "Global", made at its first use and never destroyed. When
    // its folder or file cannot be set up it logs to standard output only, and says so once
    // on standard error. Lines still queued when the process exits are written first.
    static LogMan& shared();

    void info(std::string_view message);
    // Below both outputs' levels: written nowhere.
    void trace(std::string_view message);

    // The current log file; nullopt when logging to standard output only.
    const std::optional<sys::URL>& logFileURL() const { return logFileURL_; }

    // Waits until every line logged before the call is written by every output, at most
    // `bound`; false when time ran out first.
    bool flush(std::chrono::milliseconds bound) const;

private:
    struct ConsoleOnly {};
    enum class Level { trace, info };

    LogMan(const std::string& name, ConsoleOnly);
    static LogMan* make();
    void write(Level level, std::string_view message, const char* function);
    const std::string& timestamp() const;

    std::shared_ptr<spdlog::logger> log_;
    sys::DateFormatter dateFormat_;
    std::optional<sys::URL> logFileURL_;
    std::vector<std::shared_ptr<detail::QueuedSink>> outputs_;  // those of log_, in its order
};

}  // namespace lumeno
