/*
 * Builds the application's logger on spdlog. Every manager writes info and above to standard
 * output through a queued sink, and a manager that can make its folder also writes debug and above
 * to a rotating app.log through a second queued sink. Before spdlog sees a line, write adds a
 * timestamp cached per thread, a thread tag and a level tag. The shared manager is made once,
 * drops to the console only when file setup throws, and is flushed within five seconds at exit.
 */
#include "Lumeno/LogMan.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "CorvaleKit/foundation/URLExt.h"
#include "Lumeno/RotatingFileSink.h"
#include "Lumeno/SampleFileRotationDelegate.h"
#include "Lumeno/detail/QueuedSink.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Date.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/FileManager.h"

namespace lumeno {

namespace {

constexpr const char* kGlobalName = "Global";
// How long a closing manager, or the exiting process, waits for its queued lines.
constexpr std::chrono::seconds kCloseBound(5);

// Info gets " [Info] " and every other level gets " [Trace] ".
std::string_view levelTag(spdlog::level::level_enum level) {
    return level == spdlog::level::info ? " [Info] " : " [Trace] ";
}

// Platform errors give their localized description; any other exception gives what().
std::string descriptionOf(const std::exception& error) {
    if (auto* platformError = dynamic_cast<const sys::Error*>(&error)) return platformError->localizedDescription();
    return error.what();
}

}  // namespace

// The main thread is "<Main>"; other threads show the low 32 bits of their id's hash in hex, at
// least two digits wide, so a hash of 0x5 gives "<05>" and 16 bytes hold the longest "<XXXXXXXX>".
std::string threadTag() {
    // A thread's tag never changes, and this runs for every line.
    thread_local const std::string tag = [] {
        if (sys::DispatchQueue::isMainThread()) return std::string("<Main>");
        const auto hash = static_cast<std::uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        char text[16];
        std::snprintf(text, sizeof text, "<%02X>", static_cast<unsigned>(hash));
        return std::string(text);
    }();
    return tag;
}

LogMan::LogMan(const std::string& name, ConsoleOnly) : log_(std::make_shared<spdlog::logger>(name)) {
    dateFormat_.setDateFormat("MM-dd HH:mm:ss");
    // The lowest level an output takes: a line no output wants is not even built.
    log_->set_level(spdlog::level::debug);
    auto console = std::make_shared<spdlog::sinks::stdout_sink_st>();
    console->set_pattern("%v");
    // Lines are queued under bundleID + ".console" and written later, so a slow terminal does not
    // hold up the caller.
    auto output = std::make_shared<detail::QueuedSink>(corvale::CorvaleApp::bundleID() + ".console", console);
    output->set_level(spdlog::level::info);
    log_->sinks().push_back(output);
    outputs_.push_back(std::move(output));
}

// Runs the console constructor first, so a failure below still leaves its console output built.
// "Global" logs straight into the logs folder, and any other valid name gets a subfolder: "Export"
// writes to logs/Export/app.log, while "", ".", ".." or "a/b" throw.
LogMan::LogMan(const std::string& name) : LogMan(name, ConsoleOnly{}) {
    sys::URL folder = corvale::CorvaleApp::getAppSanboxLogsPath();
    if (name != kGlobalName) {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos) {
            throw sys::Error(sys::NSCocoaErrorDomain, sys::NSFileWriteInvalidFileNameError,
                             {{sys::NSLocalizedDescriptionKey,
                               "\u201c" + name + "\u201d is not a valid name for a log folder."}});
        }
        folder = folder.appendingPathComponent(name, true);
    }
    // The folder is created only when it is missing.
    if (!corvale::isDirectory(folder)) sys::FileManager::defaultManager().createDirectory(folder, true);
    logFileURL_ = folder.appendingPathComponent("app.log");

    auto file = std::make_shared<RotatingFileSink>(*logFileURL_, std::make_shared<SampleFileRotationDelegate>());
    auto output = std::make_shared<detail::QueuedSink>(corvale::CorvaleApp::bundleID() + ".filerotation", file);
    // The file takes debug and above while the console takes only info and above.
    output->set_level(spdlog::level::debug);
    log_->sinks().push_back(output);
    outputs_.push_back(std::move(output));
}

// Waits at most five seconds for queued lines before the outputs go away.
LogMan::~LogMan() { flush(kCloseBound); }

LogMan* LogMan::make() {
    try {
        return new LogMan(kGlobalName);
    } catch (const std::exception& error) {
        // The application goes on; its lines still reach standard output.
        std::fprintf(stderr, "LogMan: the log file cannot be set up, logging to standard output only: %s\n",
                     descriptionOf(error).c_str());
        return new LogMan(kGlobalName, ConsoleOnly{});
    }
}

LogMan& LogMan::shared() {
    // Never destroyed: a line logged while the process exits still finds it.
    static LogMan* const instance = [] {
        LogMan* made = make();
        std::atexit([] { shared().flush(kCloseBound); });
        return made;
    }();
    return *instance;
}

void LogMan::info(std::string_view message) { write(Level::info, message, "info(_:)"); }

void LogMan::trace(std::string_view message) { write(Level::trace, message, "trace(_:)"); }

void LogMan::write(Level level, std::string_view message, const char* function) {
    const auto spdLevel = level == Level::info ? spdlog::level::info : spdlog::level::trace;
    // Returns before any formatting when the logger drops this level.
    if (!log_->should_log(spdLevel)) return;
    // A reference into the thread's cached stamp, read before any other call on this thread can
    // change it.
    const std::string& time = timestamp();
    const std::string tag = threadTag();
    const std::string_view levelText = levelTag(spdLevel);
    std::string text;
    text.reserve(time.size() + 1 + tag.size() + levelText.size() + message.size());
    // From the main thread a line reads like "<stamp> <Main> [Info] sparkle init"; the reserve
    // above fits that exact length.
    text.append(time).append(" ").append(tag).append(levelText).append(message);
    // The source location names this file and line, and function gives the public caller's label.
    log_->log(spdlog::source_loc{__FILE__, __LINE__, function}, spdLevel,
              spdlog::string_view_t(text.data(), text.size()));
}

// Each thread caches one stamp, keyed by the manager and the whole second. Two lines within the
// same second on one thread format the date once; a new second, another manager or an empty text
// forces a new one.
const std::string& LogMan::timestamp() const {
    // The stamp changes once a second; formatting it for every line would cost more than the
    // rest of the call.
    struct Stamp {
        const LogMan* owner = nullptr;
        long long second = 0;
        std::string text;
    };
    thread_local Stamp stamp;
    const auto second = static_cast<long long>(std::floor(sys::Date::now().timeIntervalSince1970()));
    if (stamp.owner != this || stamp.second != second || stamp.text.empty()) {
        stamp.text = dateFormat_.string(sys::Date::fromTimeIntervalSince1970(static_cast<double>(second)));
        stamp.owner = this;
        stamp.second = second;
    }
    return stamp.text;
}

bool LogMan::flush(std::chrono::milliseconds bound) const {
    // One deadline covers all outputs, so the whole flush waits at most bound, not bound once per
    // output.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool written = true;
    // waitUntilWritten runs before the && test, so every output is still waited on after one has
    // failed.
    for (const auto& output : outputs_) written = output->waitUntilWritten(deadline) && written;
    return written;
}

}  // namespace lumeno
